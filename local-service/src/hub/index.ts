export { ChatHub } from './hub.js';
export type { ChatHubOptions } from './hub.js';
export { groupName } from './access.js';
export { handleHubControl, hubControlPrefix } from './control.js';
