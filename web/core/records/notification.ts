import type { UserLabel } from './common';

/** Who caused a notification. */
export interface NotificationActor {
  userId: string;
  displayName: UserLabel | null;
  avatarUrl: string | null;
}

/** The service's wire form of a notification, from the REST API and the hub. */
export interface RawNotification {
  id: string;
  type: string;
  friendshipId: string | null;
  serverId: string | null;
  serverName: UserLabel | null;
  channelId: string | null;
  channelName: UserLabel | null;
  messageId: string | null;
  conversationId: string | null;
  conversationName: UserLabel | null;
  conversationMessageId: string | null;
  actor: NotificationActor | null;
  title: string | null;
  body: string | null;
  isRead: boolean;
  createdAt: string;
  readAt: string | null;
}

/** One channel's unread mentions as sent; null when the count sent could not be read (the count shown stays). */
export interface ChannelTagCountSent {
  channelId: string;
  count: number | null;
}

/** The unread-count answer; null when the count sent could not be read. */
export interface UnreadCountAnswer {
  unreadCount: number | null;
}
