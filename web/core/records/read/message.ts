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
  noted,
  optional,
  orElse,
  orNull,
  readerNote,
  record,
  RecordMismatch,
  text,
  time,
  type Reader,
} from './shape';

// A field of the other place is never read.
const absent: Reader<undefined> = noted(() => undefined, { sample: undefined });

const no = () => false;

// What each record cannot be read without is named beside it; a wrong value in
// any other field reads as if the field were missing.

/** A quote: without its author or text there is nothing to show; a wrong avatar reads as none, a wrong flag as not deleted. */
export const readReplyRef: Reader<MessageReplyRef> = record<MessageReplyRef>(
  {
    authorId: id,
    authorDisplayName: text,
    authorAvatarUrl: orNull(text),
    content: text,
    isDeleted: orElse(flag, no),
  },
  { unreadableWithout: ['authorId', 'authorDisplayName', 'content'] },
);

/** A file: shown without a size when its size is wrong, and as a plain file when its image flag is. */
export const readAttachment: Reader<MessageAttachment> = record<MessageAttachment>(
  {
    id,
    fileName: text,
    url: text,
    contentType: text,
    sizeBytes: optional(count),
    isImage: orElse(flag, no),
  },
  { unreadableWithout: ['id', 'fileName', 'url', 'contentType'] },
);

/** A preview needs its address; each of its texts and its picture reads as none when wrong. */
export const readLinkPreview: Reader<LinkPreview> = record<LinkPreview>(
  {
    url: text,
    siteName: orNull(text),
    title: orNull(text),
    description: orNull(text),
    imageUrl: orNull(text),
  },
  { unreadableWithout: ['url'] },
);

const reactionFields = {
  key: id,
  kind: oneOf(['unicode', 'custom'] as const),
  unicodeEmoji: orNull(text),
  customEmoji: orNull(record<ReactionCustomEmoji>({ id, name: text, imageUrl: text })),
  count,
  reactedByCurrentUser: orElse(flag, no),
};

// A reaction cannot be drawn without its key, its kind, the emoji of its kind
// or its count (a count is a whole number: 2.5, -1 or 1e21 is none); whether
// the user is among those who reacted reads as not when wrong.
const reactionNeeds = { unreadableWithout: ['key', 'kind', 'count'] } as const;

/** A reaction shows its emoji: one of kind `unicode` without the sequence, or `custom` without the emoji, does not fit. */
function withEmoji<R extends MessageReaction>(read: Reader<R>): Reader<R> {
  const note = readerNote(read)!;
  // The sample is of kind `unicode`, which cannot do without its sequence.
  const unreadableWithout = new Set([...note.unreadableWithout!, 'unicodeEmoji']);
  return noted(
    (value, path) => {
      const reaction = read(value, path);
      if (reaction.kind === 'unicode' && !reaction.unicodeEmoji) throw new RecordMismatch(`${path}.unicodeEmoji`, 'an emoji');
      if (reaction.kind === 'custom' && !reaction.customEmoji) throw new RecordMismatch(`${path}.customEmoji`, 'an emoji');
      return reaction;
    },
    { ...note, unreadableWithout },
  );
}

export const readReaction: Reader<MessageReaction> = withEmoji(record<MessageReaction>(reactionFields, reactionNeeds));

/** The full list of a message's reactions, as a reaction event or answer carries it. */
export const readReactions: Reader<MessageReaction[]> = list(readReaction);

const readReactionUser: Reader<ReactionUser> = record<ReactionUser>(
  {
    userId: id,
    displayName: text,
    username: orElse(text, () => ''),
    avatarUrl: orNull(text),
    isCurrentUser: orElse(flag, no),
  },
  { unreadableWithout: ['userId', 'displayName'] },
);

export const readReactionDetails: Reader<ReactionDetailsResponse> = record<ReactionDetailsResponse>({
  reactions: list(withEmoji(record<MessageReactionDetails>({ ...reactionFields, users: listOrEmpty(readReactionUser, 'reaction user') }, reactionNeeds))),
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
  reactions: listOrEmpty(readReaction, 'reaction'),
};

// A message cannot be shown without its id, its place, its author, its text,
// its time or whether it is deleted; a wrong edit or pin time reads as none,
// a wrong quote or preview as none, a reaction or file that does not fit is
// left out.
const messageNeeds = ['id', 'authorId', 'authorUsername', 'authorDisplayName', 'content', 'createdAt', 'isDeleted'] as const;

export const readChannelMessage: Reader<ChannelMessage> = record<ChannelMessage>(
  {
    ...messageFields,
    channelId: id,
    conversationId: absent,
    attachments: listOrEmpty(readAttachment, 'attachment'),
  },
  { unreadableWithout: [...messageNeeds, 'channelId'] },
);

export const readConversationMessage: Reader<ConversationMessage> = record<ConversationMessage>(
  {
    ...messageFields,
    conversationId: id,
    channelId: absent,
    attachments: optional(listOrEmpty(readAttachment, 'attachment')),
  },
  { unreadableWithout: [...messageNeeds, 'conversationId'] },
);

/** A page of history: a message that does not fit is left out, the page is kept. */
/** A page of history: a message that does not fit is left out, the page is kept; a wrong flag reads as no more, a wrong cursor as none. */
export function pageReader<M extends Message>(readOne: Reader<M>): Reader<MessagePage<M>> {
  return record<MessagePage<M>>(
    {
      messages: entries(readOne, 'message'),
      hasMore: orElse(flag, no),
      oldestId: orNull(id),
    },
    { unreadableWithout: ['messages'] },
  );
}

export function contextReader<M extends Message>(readOne: Reader<M>): Reader<MessageContext<M>> {
  return record<MessageContext<M>>(
    {
      messages: entries(readOne, 'message'),
      hasOlder: orElse(flag, no),
      messageId: id,
    },
    { unreadableWithout: ['messages', 'messageId'] },
  );
}

/** A channel's read state: a wrong count is left out (the count shown stays), a wrong marker reads as none. */
export const readReadState: Reader<ReadStateSnapshot> = record<ReadStateSnapshot>(
  {
    channelId: id,
    unreadCount: optional(count),
    firstUnreadAt: orNull(time),
    firstUnreadMessageId: orNull(id),
    lastReadAt: orNull(time),
    lastReadMessageId: orNull(id),
  },
  { unreadableWithout: ['channelId'] },
);
