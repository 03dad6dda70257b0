import type {
  ChannelMessage,
  ConversationMessage,
  LinkPreview,
  Message,
  MessageAttachment,
  MessageContext,
  MessagePage,
  MessageReaction,
  MessageReactionDetails,
  MessageReplyRef,
  ReactionCustomEmoji,
  ReactionDetailsResponse,
  ReactionUser,
  ReadStateSnapshot,
} from '../message';
import {
  count,
  entries,
  flag,
  id,
  list,
  listOrEmpty,
  oneOf,
  optional,
  orElse,
  orNull,
  record,
  RecordMismatch,
  text,
  time,
  type Reader,
} from './shape';

// A field of the other place is never read.
const absent: Reader<undefined> = () => undefined;

const no = () => false;

export const readReplyRef: Reader<MessageReplyRef> = record<MessageReplyRef>({
  authorId: id,
  authorDisplayName: text,
  authorAvatarUrl: orNull(text),
  content: text,
  isDeleted: orElse(flag, no),
});

export const readAttachment: Reader<MessageAttachment> = record<MessageAttachment>({
  id,
  fileName: text,
  url: text,
  contentType: text,
  sizeBytes: count,
  isImage: flag,
});

export const readLinkPreview: Reader<LinkPreview> = record<LinkPreview>({
  url: text,
  siteName: orNull(text),
  title: orNull(text),
  description: orNull(text),
  imageUrl: orNull(text),
});

const reactionFields = {
  key: id,
  kind: oneOf(['unicode', 'custom'] as const),
  unicodeEmoji: orNull(text),
  customEmoji: orNull(record<ReactionCustomEmoji>({ id, name: text, imageUrl: text })),
  count,
  reactedByCurrentUser: orElse(flag, no),
};

/** A reaction shows its emoji: one of kind `unicode` without the sequence, or `custom` without the emoji, does not fit. */
function withEmoji<R extends MessageReaction>(read: Reader<R>): Reader<R> {
  return (value, path) => {
    const reaction = read(value, path);
    if (reaction.kind === 'unicode' && !reaction.unicodeEmoji) throw new RecordMismatch(`${path}.unicodeEmoji`, 'an emoji');
    if (reaction.kind === 'custom' && !reaction.customEmoji) throw new RecordMismatch(`${path}.customEmoji`, 'an emoji');
    return reaction;
  };
}

export const readReaction: Reader<MessageReaction> = withEmoji(record<MessageReaction>(reactionFields));

/** The full list of a message's reactions, as a reaction event or answer carries it. */
export const readReactions: Reader<MessageReaction[]> = list(readReaction);

const readReactionUser: Reader<ReactionUser> = record<ReactionUser>({
  userId: id,
  displayName: text,
  username: orElse(text, () => ''),
  avatarUrl: orNull(text),
  isCurrentUser: orElse(flag, no),
});

export const readReactionDetails: Reader<ReactionDetailsResponse> = record<ReactionDetailsResponse>({
  reactions: list(withEmoji(record<MessageReactionDetails>({ ...reactionFields, users: listOrEmpty(readReactionUser) }))),
});

const messageFields = {
  id,
  authorId: id,
  authorUsername: text,
  authorDisplayName: text,
  authorAvatarUrl: orNull(text),
  content: text,
  createdAt: time,
  editedAt: orNull(time),
  isDeleted: orElse(flag, no),
  pinnedAt: orNull(time),
  replyTo: orNull(readReplyRef),
  linkPreview: orNull(readLinkPreview),
  reactions: listOrEmpty(readReaction),
};

export const readChannelMessage: Reader<ChannelMessage> = record<ChannelMessage>({
  ...messageFields,
  channelId: id,
  conversationId: absent,
  attachments: listOrEmpty(readAttachment),
});

export const readConversationMessage: Reader<ConversationMessage> = record<ConversationMessage>({
  ...messageFields,
  conversationId: id,
  channelId: absent,
  attachments: optional(listOrEmpty(readAttachment)),
});

/** A page of history: a message that does not fit is left out, the page is kept. */
export function pageReader<M extends Message>(readOne: Reader<M>): Reader<MessagePage<M>> {
  return record<MessagePage<M>>({
    messages: entries(readOne, 'message'),
    hasMore: orElse(flag, no),
    oldestId: orNull(id),
  });
}

export function contextReader<M extends Message>(readOne: Reader<M>): Reader<MessageContext<M>> {
  return record<MessageContext<M>>({
    messages: entries(readOne, 'message'),
    hasOlder: orElse(flag, no),
    messageId: id,
  });
}

export const readReadState: Reader<ReadStateSnapshot> = record<ReadStateSnapshot>({
  channelId: id,
  unreadCount: orElse(count, () => 0),
  firstUnreadAt: orNull(time),
  firstUnreadMessageId: orNull(id),
  lastReadAt: orNull(time),
  lastReadMessageId: orNull(id),
});
