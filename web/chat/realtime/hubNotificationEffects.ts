// A notification from the hub: read at once where the user is, listed and
// shown on the desktop otherwise.
import { normalizeNotification } from '../../core/notifications/records';
import { showDesktopNotification } from '../../core/notifications/desktop';
import type { RawNotification } from '../../core/records';
import { useConversationStore, useNotificationStore, useServerStore } from '../../core/stores';
import { getStoredUserId } from './hubConnection';
import { markNotificationsReadQuietly, reloadFriendsOverview } from './hubReloads';
import { announceNotification } from './screenChanges';

export function applyNotification(raw: RawNotification): void {
  const notification = normalizeNotification(raw);
  if (notification.actorId !== null && notification.actorId === getStoredUserId()) return;
  const notifications = useNotificationStore.getState();
  if (!notification.isRead && notification.channelId !== null && notification.channelId === useServerStore.getState().activeChannelId) {
    notifications.markNotificationAsRead(notification.id);
    markNotificationsReadQuietly({ notificationIds: [notification.id] });
    return;
  }
  const { activeConversationId } = useConversationStore.getState();
  if (!notification.isRead && notification.conversationId !== null && notification.conversationId === activeConversationId) {
    notifications.markConversationNotificationsAsRead(notification.conversationId);
    markNotificationsReadQuietly({ notificationIds: [notification.id] });
    return;
  }
  notifications.upsertNotification(notification);
  if (notification.type === 'friendRequest' || notification.type === 'friendAccepted' || notification.friendshipId) {
    void reloadFriendsOverview();
  }
  announceNotification(notification);
  void showDesktopNotification(notification);
}
