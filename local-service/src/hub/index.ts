export { ChatHub, hubPath, negotiatePath } from './hub.js';
export type { Audience, ChatHubOptions, ConnectionInfo, DropOptions, DropSelector, InvocationEntry, InvocationFault } from './hub.js';
export { groupName, stateAccess } from './access.js';
export type { HubAccess } from './access.js';
export { handleHubControl, hubControlPrefix } from './control.js';
