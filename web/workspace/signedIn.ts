// What only a signed-in user sees; its own chunk, loaded by signedInScreens.
export { SignedInWorkspace as WorkspacePage } from './SignedInWorkspace';
export { ConnectionBanner } from '../chat/panel/ConnectionBanner';
export { openNotificationTarget } from './notificationOpening';
