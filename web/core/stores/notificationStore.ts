import { create } from 'zustand';
import {
  countsAfterSnapshot,
  dropZeroCounts,
  unreadCountAfterSnapshot,
  type AppNotification,
  type ChannelTagCounts,
  type ChannelTagCountsSent,
} from '../notifications/records';

export interface NotificationStoreFields {
  /** Always newest first by `createdAt`. */
  notifications: AppNotification[];
  /** Unread mentions per channel; a channel at 0 has no key. */
  channelTagCounts: ChannelTagCounts;
  /** Never below 0. */
  unreadCount: number;
  /** A snapshot has been applied. */
  hydrated: boolean;
}

/**
 * Counts as the service sent them: an unread count that is no whole number
 * from 0 (null, say), a channel whose count is none, or mention counts that
 * could not be read at all (null) leave the counts shown as they are.
 */
export interface NotificationCountsSnapshot {
  unreadCount: number | null;
  channelTagCounts: ChannelTagCountsSent | null;
}

export interface NotificationCenterSnapshot extends NotificationCountsSnapshot {
  notifications: AppNotification[];
}

interface NotificationStoreActions {
  applyCenterSnapshot: (snapshot: NotificationCenterSnapshot) => void;
  /** The list stays as it is. */
  applyCountsSnapshot: (snapshot: NotificationCountsSnapshot) => void;
  upsertNotification: (notification: AppNotification) => void;
  markNotificationAsRead: (notificationId: string) => void;
  markChannelNotificationsAsRead: (channelId: string) => void;
  markConversationNotificationsAsRead: (conversationId: string) => void;
  markAllNotificationsAsRead: () => void;
  reset: () => void;
}

export type NotificationState = NotificationStoreFields & NotificationStoreActions;

export function initialNotificationFields(): NotificationStoreFields {
  return { notifications: [], channelTagCounts: {}, unreadCount: 0, hydrated: false };
}

function timeOf(value: string): number {
  const time = Date.parse(value);
  // An unreadable time sorts as the oldest rather than scrambling the order.
  return Number.isNaN(time) ? Number.NEGATIVE_INFINITY : time;
}

/** A sorted copy, newest `createdAt` first; equal times keep their order. */
export function sortNotifications(notifications: readonly AppNotification[]): AppNotification[] {
  return notifications
    .map((notification, index) => ({ notification, index, time: timeOf(notification.createdAt) }))
    .sort((a, b) => (a.time === b.time ? a.index - b.index : b.time > a.time ? 1 : -1))
    .map((entry) => entry.notification);
}

// The same rule as the mention counts the service sends, so the two never drift apart.
export { dropZeroCounts };

/**
 * The counts with a channel lowered by an amount, not below 0, the key removed
 * at 0. Unchanged (the same map) for no channel or an amount of 0 or less.
 */
export function decrementCount(counts: ChannelTagCounts, channelId: string | null | undefined, amount: number): ChannelTagCounts {
  if (!channelId || !(amount > 0)) return counts;
  const next = Math.max(0, (counts[channelId] ?? 0) - amount);
  const result = { ...counts };
  if (next === 0) delete result[channelId];
  else result[channelId] = next;
  return result;
}

function countsAfter(state: NotificationStoreFields, snapshot: NotificationCountsSnapshot) {
  return {
    unreadCount: unreadCountAfterSnapshot(state.unreadCount, snapshot.unreadCount),
    channelTagCounts: snapshot.channelTagCounts === null ? state.channelTagCounts : countsAfterSnapshot(state.channelTagCounts, snapshot.channelTagCounts),
  };
}

function markRead(notification: AppNotification, now: string): AppNotification {
  return { ...notification, isRead: true, readAt: notification.readAt ?? now };
}

/** Marks read every unread notification that matches; gives the new list and how many changed. */
function markMatchingRead(list: readonly AppNotification[], match: (notification: AppNotification) => boolean) {
  const now = new Date().toISOString();
  let changed = 0;
  const notifications = list.map((notification) => {
    if (notification.isRead || !match(notification)) return notification;
    changed += 1;
    return markRead(notification, now);
  });
  return { notifications: changed === 0 ? (list as AppNotification[]) : notifications, changed };
}

export const useNotificationStore = create<NotificationState>()((set) => ({
  ...initialNotificationFields(),

  applyCenterSnapshot: (snapshot) =>
    set((state) => ({ notifications: sortNotifications(snapshot.notifications), ...countsAfter(state, snapshot), hydrated: true })),

  applyCountsSnapshot: (snapshot) => set((state) => ({ ...countsAfter(state, snapshot), hydrated: true })),

  upsertNotification: (notification) =>
    set((state) => {
      const index = state.notifications.findIndex((listed) => listed.id === notification.id);
      const previous = index < 0 ? null : state.notifications[index]!;
      let list: AppNotification[];
      if (previous) {
        list = state.notifications.slice();
        list[index] = notification;
      } else {
        list = [notification, ...state.notifications];
      }
      const wasUnread = previous ? !previous.isRead : false;
      const isUnread = !notification.isRead;
      const delta = isUnread && !wasUnread ? 1 : !isUnread && wasUnread ? -1 : 0;
      return {
        notifications: sortNotifications(list),
        unreadCount: Math.max(0, state.unreadCount + delta),
        hydrated: true,
      };
    }),

  markNotificationAsRead: (notificationId) =>
    set((state) => {
      const target = state.notifications.find((listed) => listed.id === notificationId);
      if (!target || target.isRead) return { notifications: sortNotifications(state.notifications) };
      const now = new Date().toISOString();
      const list = state.notifications.map((listed) => (listed.id === notificationId ? markRead(listed, now) : listed));
      return {
        notifications: sortNotifications(list),
        channelTagCounts: decrementCount(state.channelTagCounts, target.channelId, 1),
        unreadCount: Math.max(0, state.unreadCount - 1),
      };
    }),

  markChannelNotificationsAsRead: (channelId) =>
    set((state) => {
      const { notifications, changed } = markMatchingRead(state.notifications, (listed) => listed.channelId === channelId);
      const channelTagCounts = { ...state.channelTagCounts };
      delete channelTagCounts[channelId];
      return {
        notifications: sortNotifications(notifications),
        channelTagCounts,
        unreadCount: Math.max(0, state.unreadCount - changed),
      };
    }),

  markConversationNotificationsAsRead: (conversationId) =>
    set((state) => {
      const { notifications, changed } = markMatchingRead(state.notifications, (listed) => listed.conversationId === conversationId);
      return { notifications: sortNotifications(notifications), unreadCount: Math.max(0, state.unreadCount - changed) };
    }),

  markAllNotificationsAsRead: () =>
    set((state) => {
      const { notifications } = markMatchingRead(state.notifications, () => true);
      return { notifications: sortNotifications(notifications), channelTagCounts: {}, unreadCount: 0 };
    }),

  reset: () => set(initialNotificationFields()),
}));
