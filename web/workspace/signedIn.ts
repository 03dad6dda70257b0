// What only a signed-in user sees; its own chunk, loaded by signedInScreens.
export { WorkspacePage } from './WorkspacePage';
export { ConnectionBanner } from '../chat/panel/ConnectionBanner';
