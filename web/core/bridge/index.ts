// The page's side of the bridge to the desktop shell.
export {
  BridgeChannel,
  currentWindowLabel,
  invoke,
  isDesktopRuntime,
  listen,
  listenToCurrentWindow,
  removeWhenRegistered,
  type BridgeEvent,
  type ChannelHandler,
  type ListenTarget,
  type QuorvelRuntime,
  type Remover,
  type RuntimeChannel,
} from './transport';
export type { DeepLinkTarget, DownloadResult, TrayActionPayload, UpdateInfo, UpdaterProgressKind, UpdaterProgressPayload } from './types';
export {
  checkForAppUpdate,
  downloadToFile,
  fileTooLargeMessage,
  httpOnlyLinkMessage,
  installAppUpdate,
  openExternalUrl,
  popupBlockedMessage,
  storageNotReadyMessage,
  storageUnreachableMessage,
  syncTrayMenuState,
  updaterDesktopOnlyMessage,
  updateNoSpaceMessage,
  uploadFailedMessage,
  uploadToPresignedPost,
} from './commands';
export {
  deepLinkNewUrlEvent,
  listenDeepLinks,
  listenTrayAction,
  listenUpdaterProgress,
  trayActionEvent,
  updaterProgressEvent,
} from './events';
export {
  clearLaunchParams,
  deepLinkScheme,
  getCurrentDeepLinks,
  linkHostAndPath,
  parseDeepLink,
  pickDeepLinkTarget,
  readLaunchParams,
} from './deepLinks';
export { autostartDesktopOnlyMessage, isAutostartEnabled, setAutostartEnabled } from './autostart';
export {
  getCurrentWindow,
  windowBlurEvent,
  windowFocusEvent,
  windowResizedEvent,
  withCurrentWindow,
  type AppWindow,
  type UserAttentionType,
  type WindowSize,
} from './window';
export {
  isGlobalShortcutRegistered,
  registerGlobalShortcut,
  unregisterGlobalShortcut,
  type GlobalShortcutMessage,
} from './shortcuts';
export {
  isNotificationPermissionGranted,
  notificationPermission,
  onNotificationAction,
  registerActionTypes,
  requestNotificationPermission,
  sendNotification,
  type NotificationAction,
  type NotificationActionEvent,
  type NotificationActionType,
  type NotifyOptions,
} from './notification';
