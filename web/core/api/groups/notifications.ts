import { normalizeChannelTagCounts, normalizeNotificationList } from '../../notifications/records';
import type { AppNotification, ChannelTagCountsSent } from '../../notifications/records';
import { readUnreadCount } from '../../records';
import { send, sendAndRead } from '../client';
import { routes } from '../routes';

const n = routes.notificationApi;

export type MarkReadBody =
  | { notificationIds: string[] }
  | { channelId: string }
  | { conversationId: string }
  | { markAll: true };

/** Counts that could not be read are null (the counts shown stay). */
export interface NotificationCenter {
  notifications: AppNotification[];
  channelTagCounts: ChannelTagCountsSent | null;
  unreadCount: number | null;
}

const getNotifications = async () => normalizeNotificationList(await send<unknown>(n.getNotifications));

// Not sent is none; sent but no whole number from 0 cannot be read, and the count shown stays.
const getUnreadCount = async () => (await sendAndRead(readUnreadCount, n.getUnreadCount)).unreadCount;

const getChannelTagCounts = async () => normalizeChannelTagCounts(await send<unknown>(n.getChannelTagCounts));

const markRead = (body: MarkReadBody) => send<unknown>(n.markRead, {}, { body });

export const notificationApi = {
  getNotifications,
  getUnreadCount,
  getChannelTagCounts,
  /** The three at once; fails as a whole when any of them fails. */
  getCenter: async (): Promise<NotificationCenter> => {
    const [notifications, channelTagCounts, unreadCount] = await Promise.all([
      getNotifications(),
      getChannelTagCounts(),
      getUnreadCount(),
    ]);
    return { notifications, channelTagCounts, unreadCount };
  },
  markRead,
  markAsRead: async (notificationId: string) => {
    await markRead({ notificationIds: [notificationId] });
  },
  markChannelAsRead: async (channelId: string) => {
    await markRead({ channelId });
  },
  markConversationAsRead: async (conversationId: string) => {
    await markRead({ conversationId });
  },
  markAllAsRead: async () => {
    await markRead({ markAll: true });
  },
};
