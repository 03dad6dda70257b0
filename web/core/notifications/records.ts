// Notifications as the service sends them (read by their readers where they
// enter) and as the client keeps them.
import { isCount, isFields, readChannelTagCounts, readNotification, readOrDrop, type ChannelTagCountSent, type RawNotification, type UserLabel } from '../records';

type NotificationKind =
  | 'channelTag'
  | 'reply'
  | 'reaction'
  | 'friendRequest'
  | 'friendAccepted'
  | 'conversation'
  | 'conversationVoicePing'
  | 'system';

/** A notification as the store keeps it and the notification centre shows it: the wire form with its kind read and its actor flattened. */
export interface AppNotification extends Omit<RawNotification, 'type' | 'actor'> {
  type: NotificationKind;
  /** The service's type as received. */
  rawType: string;
  actorId: string | null;
  actorDisplayName: UserLabel | null;
  actorAvatarUrl: string | null;
  preview: string | null;
}

/** Unread mentions per channel; a channel without any has no key. */
export type ChannelTagCounts = Record<string, number>;

/** What a click on a desktop notification opens. */
export interface NotificationTarget {
  notificationId: string;
  friendshipId: string | null;
  serverId: string | null;
  channelId: string | null;
  messageId: string | null;
  conversationId: string | null;
  conversationMessageId: string | null;
}

/** The `extra` object a desktop notification carries. */
export interface NotificationExtra extends NotificationTarget {
  kind: 'notification';
}

const kindByType: Readonly<Record<string, NotificationKind>> = {
  user_tagged: 'channelTag',
  role_tagged: 'channelTag',
  reply_received: 'reply',
  message_reacted: 'reaction',
  conversation_message_reacted: 'reaction',
  friend_request_received: 'friendRequest',
  friend_request_accepted: 'friendAccepted',
  conversation_message_received: 'conversation',
  conversation_member_added: 'conversation',
  conversation_voice_ping: 'conversationVoicePing',
};

/** The client's kind of a service type; types it does not know are `system`. */
export function mapNotificationType(type: unknown): NotificationKind {
  return typeof type === 'string' && Object.hasOwn(kindByType, type) ? (kindByType[type] as NotificationKind) : 'system';
}

/** The kept form of a notification as its reader (`readNotification`) read it: the kind mapped, the actor flattened. */
export function normalizeNotification(raw: RawNotification): AppNotification {
  const { actor } = raw;
  return {
    id: raw.id,
    type: mapNotificationType(raw.type),
    rawType: raw.type,
    friendshipId: raw.friendshipId,
    serverId: raw.serverId,
    serverName: raw.serverName,
    channelId: raw.channelId,
    channelName: raw.channelName,
    messageId: raw.messageId,
    conversationId: raw.conversationId,
    conversationName: raw.conversationName,
    conversationMessageId: raw.conversationMessageId,
    actorId: actor?.userId ?? null,
    actorDisplayName: actor?.displayName ?? null,
    actorAvatarUrl: actor?.avatarUrl ?? null,
    title: raw.title,
    body: raw.body,
    preview: raw.body,
    isRead: raw.isRead,
    createdAt: raw.createdAt,
    readAt: raw.readAt,
  };
}

/** The notification list's answer: a list, or an object holding one under `notifications`; a notification that cannot be read is left out. */
export function normalizeNotificationList(answer: unknown): AppNotification[] {
  const list = Array.isArray(answer) ? answer : isFields(answer) && Array.isArray(answer.notifications) ? answer.notifications : [];
  return list.flatMap((raw: unknown) => {
    const read = readOrDrop(readNotification, 'notification', raw);
    return read ? [normalizeNotification(read)] : [];
  });
}

/**
 * Mention counts as sent: a channel whose count is no whole number from 0 maps
 * to null, so the count shown for it stays.
 */
export type ChannelTagCountsSent = Readonly<Record<string, number | null>>;

/** The counts of channels as read, by channel (a later entry for a channel wins), without those of 0. */
export function countsByChannel(sent: readonly ChannelTagCountSent[] | null): ChannelTagCountsSent | null {
  if (sent === null) return null;
  const counts: Record<string, number | null> = {};
  for (const { channelId, count } of sent) counts[channelId] = count;
  const result: Record<string, number | null> = {};
  for (const [channelId, count] of Object.entries(counts)) if (count !== 0) result[channelId] = count;
  return result;
}

/** A copy with only the whole counts above 0. */
export function dropZeroCounts(counts: Readonly<Record<string, unknown>>): ChannelTagCounts {
  const result: ChannelTagCounts = {};
  for (const [channelId, count] of Object.entries(counts)) {
    if (isCount(count) && count > 0) result[channelId] = count;
  }
  return result;
}

/**
 * The counts after a snapshot: each channel takes its sent count, a channel
 * sent without a readable count keeps the one shown, a channel not sent has none.
 */
export function countsAfterSnapshot(shown: ChannelTagCounts, sent: Readonly<Record<string, unknown>>): ChannelTagCounts {
  const result: ChannelTagCounts = {};
  for (const [channelId, count] of Object.entries(sent)) {
    const kept = isCount(count) ? count : shown[channelId];
    if (isCount(kept) && kept > 0) result[channelId] = kept;
  }
  return result;
}

/** The unread count after a snapshot: the sent one when it is a whole number from 0, otherwise the one shown. */
export function unreadCountAfterSnapshot(shown: number, sent: unknown): number {
  return isCount(sent) ? sent : shown;
}

/** Mention counts from the counts answer or a hub event (see `readChannelTagCounts`), by channel, without those of 0. */
export function normalizeChannelTagCounts(value: unknown): ChannelTagCountsSent | null {
  return countsByChannel(readChannelTagCounts(value, ''));
}
