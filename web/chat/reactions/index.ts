export { ReactionTray } from './ReactionTray';
