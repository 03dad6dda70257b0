// The payload of each hub event, read where it enters. Beside each reader: the
// fields its event cannot be applied without (a wrong value there and the event
// is ignored whole, with a warning); a wrong value in any other field reads as
// if it were missing, and the event is applied without it.
import {
  fieldPath,
  flag,
  id,
  noted,
  nullOr,
  oneOf,
  optional,
  orElse,
  presenceValues,
  readChannelTagCounts,
  readerNote,
  readReactions,
  record,
  text,
  time,
  unreadCountSent,
  type ChannelTagCountSent,
  type MessageReaction,
  type Presence,
  type Reader,
} from '../../core/records';

type PlaceKey = 'channelId' | 'conversationId';

/** Which server: needed. */
export const serverPayload = record<{ serverId: string }>({ serverId: id });

/** A payload of the given fields that names its place (a channel or a conversation) under `key`; the place is needed. */
function inPlace<T>(key: PlaceKey, fields: Reader<T>): Reader<T & { placeId: string }> {
  const note = readerNote(fields)!;
  return noted(
    (value, path) => {
      const read = fields(value, path);
      return { ...read, placeId: id((value as Record<string, unknown>)[key], fieldPath(path, key)) };
    },
    {
      sample: { ...(note.sample as object), [key]: readerNote(id)!.sample },
      fields: { ...note.fields, [key]: id },
      unreadableWithout: new Set([...note.unreadableWithout!, key]),
    },
  );
}

/** Which message: needed. */
export const deletion = (key: PlaceKey) => inPlace(key, record<{ messageId: string }>({ messageId: id }));

/**
 * The message's whole new list of reactions: needed, and one reaction that
 * cannot be read makes the list unreadable, so the reactions shown stay.
 */
export const reactionUpdate = (key: PlaceKey) =>
  inPlace(key, record<{ messageId: string; reactions: MessageReaction[] }>({ messageId: id, reactions: readReactions }));

export interface TypingPayload {
  placeId: string;
  userId: string;
  username: string;
  displayName: string;
}

/** Who types: needed; a wrong handle or name reads as empty. */
export const typing = (key: PlaceKey): Reader<TypingPayload> =>
  inPlace(
    key,
    record<Omit<TypingPayload, 'placeId'>>(
      { userId: id, username: orElse(text, () => ''), displayName: orElse(text, () => '') },
      { unreadableWithout: ['userId'] },
    ),
  );

export interface ProfilePayload {
  userId: string;
  displayName?: string;
  avatarUrl?: string | null;
  username?: string;
}

/** Whose profile: needed; a wrong name, avatar or handle is left out, and the one shown stays. */
export const profile = record<ProfilePayload>(
  {
    userId: id,
    displayName: optional(text),
    avatarUrl: optional(nullOr(text)),
    username: optional(text),
  },
  { unreadableWithout: ['userId'] },
);

/** Who and which presence: both needed. */
export const presencePayload = record<{ userId: string; status: Presence }>({ userId: id, status: oneOf(presenceValues) });

export interface VoiceStatePayload {
  action: string;
  placeId: string;
  userId: string;
  displayName?: string;
  avatarUrl?: string | null;
}

/** What happened and to whom: needed; a wrong name or avatar is left out (the user id stands for the name). */
export const voiceState = (key: PlaceKey): Reader<VoiceStatePayload> =>
  inPlace(
    key,
    record<Omit<VoiceStatePayload, 'placeId'>>(
      { action: text, userId: id, displayName: optional(text), avatarUrl: optional(nullOr(text)) },
      { unreadableWithout: ['action', 'userId'] },
    ),
  );

/** Whatever the events that read nothing carry (they act even without a payload). */
export const nothingRead: Reader<unknown> = noted((value) => value, { sample: {} });

interface NotificationCountsPayload {
  unreadCount: number | null;
  channelTagCounts: ChannelTagCountSent[] | null;
}

/**
 * Counts: nothing is needed; a count that is no whole number from 0, or mention
 * counts of no form, read as null, and the count shown stays; an unread count
 * not sent reads as 0.
 */
export const notificationCounts = record<NotificationCountsPayload>(
  { unreadCount: unreadCountSent, channelTagCounts: readChannelTagCounts },
  { unreadableWithout: [] },
);

export interface VoicePingPayload {
  conversationId: string;
  conversationName?: string | null;
  actorUserId?: string | null;
  actorDisplayName?: string | null;
}

/** Which conversation: needed; a wrong name or caller is left out. */
export const voicePingPayload = record<VoicePingPayload>(
  {
    conversationId: id,
    conversationName: optional(nullOr(text)),
    actorUserId: optional(nullOr(text)),
    actorDisplayName: optional(nullOr(text)),
  },
  { unreadableWithout: ['conversationId'] },
);

/** A friendship changed: a wrong conversation id is left out (only the overview reloads). */
export const friendshipPayload = record<{ directConversationId?: string | null }>(
  { directConversationId: optional(nullOr(text)) },
  { unreadableWithout: [] },
);

/** Every field of these is needed: each names whom and what the event changes. */
export const friendshipRemoval = record<{ userId: string }>({ userId: id });
export const serverMute = record<{ serverId: string; isMuted: boolean }>({ serverId: id, isMuted: flag });
export const serverTextMute = record<{ serverId: string; isTextMuted: boolean }>({ serverId: id, isTextMuted: flag });
export const voiceMove = record<{ fromChannelId: string; toChannelId: string }>({ fromChannelId: id, toChannelId: id });
export const timeoutPayload = record<{ serverId: string; userId: string; timedOutUntil: string | null }>({
  serverId: id,
  userId: id,
  timedOutUntil: nullOr(time),
});
export const banPayload = record<{ serverId: string; userId: string; isActive: boolean }>({ serverId: id, userId: id, isActive: flag });
export const conversationPayload = record<{ conversationId: string }>({ conversationId: id });
