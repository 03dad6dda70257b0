// The notification centre: the bell with its badge and the dialog it opens.
export { NotificationCenter, type NotificationCenterProps } from './NotificationCenter';
export { NotificationEntry, type NotificationEntryProps } from './NotificationEntry';
export { NotificationLauncher, type NotificationLauncherProps } from './NotificationLauncher';
export {
  notificationAvatarLetter,
  notificationChannelName,
  notificationHeadline,
  notificationKindLabel,
  notificationPreview,
  notificationServerName,
  unreadBadgeText,
} from './notificationText';
