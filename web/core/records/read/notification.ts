import type { ChannelTagCountSent, NotificationActor, RawNotification, UnreadCountAnswer } from '../notification';
import { count, entries, flag, id, isCount, isFields, noted, orElse, orNull, readerNote, record, text, type Reader } from './shape';

const no = () => false;

/** Whoever caused it: without an id there is nobody (the notification shows without an actor); a wrong name or avatar reads as none. */
const readActor: Reader<NotificationActor> = record<NotificationActor>(
  { userId: id, displayName: orNull(text), avatarUrl: orNull(text) },
  { unreadableWithout: ['userId'] },
);

/**
 * A notification needs its id (it is marked read by it); every other field
 * reads as none when wrong: a text or an id as null, the type as empty (a
 * system notification), the read flag as unread, the time as empty.
 */
export const readNotification: Reader<RawNotification> = record<RawNotification>(
  {
    id,
    type: orElse(text, () => ''),
    friendshipId: orNull(id),
    serverId: orNull(id),
    serverName: orNull(text),
    channelId: orNull(id),
    channelName: orNull(text),
    messageId: orNull(id),
    conversationId: orNull(id),
    conversationName: orNull(text),
    conversationMessageId: orNull(id),
    actor: orNull(readActor),
    title: orNull(text),
    body: orNull(text),
    isRead: orElse(flag, no),
    createdAt: orElse(text, () => ''),
    readAt: orNull(text),
  },
  { unreadableWithout: ['id'] },
);

/** A count as sent: one not sent is 0; one that is no whole number from 0 reads as null, so the count shown stays. */
export const unreadCountSent: Reader<number | null> = noted((value) => (value === undefined ? 0 : isCount(value) ? value : null), {
  sample: 3,
});

/** The unread-count answer: nothing in it is needed (a count that cannot be read is null). */
export const readUnreadCount: Reader<UnreadCountAnswer> = record<UnreadCountAnswer>({ unreadCount: unreadCountSent }, { unreadableWithout: [] });

/** One channel's mentions: a channel needs its id; a count that is no whole number from 0 reads as null. */
const readChannelTagCount: Reader<ChannelTagCountSent> = record<ChannelTagCountSent>(
  { channelId: id, count: orNull(count) },
  { unreadableWithout: ['channelId'] },
);

const tagCountEntries = entries(readChannelTagCount, 'mention count');

/**
 * Mentions per channel, from the counts answer or a hub event: a list of
 * {channelId, count} (as the service sends them), a map of channel ids to
 * counts, or a record holding either under `channelTagCounts`. Nothing sent
 * reads as no counts; a value of none of these forms as null (every count
 * shown stays). A channel whose id cannot be read is left out.
 */
export const readChannelTagCounts: Reader<ChannelTagCountSent[] | null> = noted(
  function read(value, path): ChannelTagCountSent[] | null {
    if (value === undefined || value === null) return [];
    if (Array.isArray(value)) return tagCountEntries(value, path);
    if (!isFields(value)) return null;
    if (Object.hasOwn(value, 'channelTagCounts')) return read(value.channelTagCounts, `${path}.channelTagCounts`);
    return tagCountEntries(
      Object.entries(value).map(([channelId, sent]) => ({ channelId, count: sent })),
      path,
    );
  },
  readerNote(tagCountEntries)!,
);
