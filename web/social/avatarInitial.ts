// Every avatar without an image takes its initial from the core's one rule.
export { avatarInitial } from '../core/format';
