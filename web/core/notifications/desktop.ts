// System notifications for hub notifications that arrive while the user is
// not looking at the application. What a click on one opens is the
// workspace's: the shell hands the click to the handler in place.
import { isDesktopRuntime } from '../bridge/transport';
import { sendNotification, type NotifyOptions } from '../bridge/notification';
import {
  areNotificationActionsEnabled,
  listenForNotificationActions,
  notificationActionTypeId,
  registerNotificationActions,
  resetNotificationActionsForTests,
} from './actions';
import { followPageFocus, followShellFocus, isAppInBackground, refreshWindowState, resetWindowStateForTests } from './background';
import { clipNotificationBody, notificationBody, notificationTitle } from './desktopText';
import { ensureNotificationPermission } from './permission';
import type { AppNotification, NotificationExtra } from './records';

let notificationsStarted = false;

function notificationExtra(notification: AppNotification): NotificationExtra {
  return {
    kind: 'notification',
    notificationId: notification.id,
    friendshipId: notification.friendshipId,
    serverId: notification.serverId,
    channelId: notification.channelId,
    messageId: notification.messageId,
    conversationId: notification.conversationId,
    conversationMessageId: notification.conversationMessageId,
  };
}

/** Posts a system notification when the user is away; true when one was posted. Never fails. */
export async function showDesktopNotification(notification: AppNotification): Promise<boolean> {
  try {
    if (!isDesktopRuntime()) return false;
    if (!(await isAppInBackground())) return false;
    if (!(await ensureNotificationPermission())) return false;
    const title = notificationTitle(notification);
    const options: NotifyOptions = {
      title,
      body: clipNotificationBody(notificationBody(notification)),
      autoCancel: true,
      extra: { ...notificationExtra(notification) },
    };
    if (areNotificationActionsEnabled()) options.actionTypeId = notificationActionTypeId;
    await sendNotification(options);
    return true;
  } catch {
    return false;
  }
}

/** Starts the focus bookkeeping and the action listener, once per page. */
export async function initDesktopNotifications(): Promise<void> {
  if (notificationsStarted || typeof window === 'undefined') return;
  notificationsStarted = true;
  followPageFocus();

  if (!isDesktopRuntime()) return;
  await refreshWindowState();
  const registered = await registerNotificationActions();
  await followShellFocus();
  if (registered) await listenForNotificationActions();
}

/** Puts the module back as a fresh page has it; for tests. */
export function resetDesktopNotificationsForTests(): void {
  resetWindowStateForTests();
  resetNotificationActionsForTests();
  notificationsStarted = false;
}
