import type { Id, ImageUrl, IsoDateTime, UserLabel } from './common';

/** The message another message answers. */
export interface MessageReplyRef {
  authorId: Id;
  authorDisplayName: UserLabel;
  authorAvatarUrl: ImageUrl | null;
  content: string;
  isDeleted: boolean;
}

export interface MessageAttachment {
  id: Id;
  fileName: UserLabel;
  /** A stored address; exchanged for a short-lived access URL before it is shown or saved. */
  url: string;
  contentType: string;
  /** Absent when the service's size could not be read. */
  sizeBytes?: number;
  isImage: boolean;
}

/** Preview of a message's first link. */
export interface LinkPreview {
  url: string;
  siteName: UserLabel | null;
  title: UserLabel | null;
  description: UserLabel | null;
  imageUrl: ImageUrl | null;
}

type ReactionKind = 'unicode' | 'custom';

export interface ReactionCustomEmoji {
  id: Id;
  name: UserLabel;
  imageUrl: ImageUrl;
}

export interface MessageReaction {
  /** Stable key of the reaction within its message. */
  key: string;
  kind: ReactionKind;
  /** The emoji sequence, for `unicode`. */
  unicodeEmoji: string | null;
  /** The custom emoji, for `custom`. */
  customEmoji: ReactionCustomEmoji | null;
  count: number;
  reactedByCurrentUser: boolean;
}

export interface ReactionUser {
  userId: Id;
  displayName: UserLabel;
  username: UserLabel;
  avatarUrl: ImageUrl | null;
  isCurrentUser: boolean;
}

export interface MessageReactionDetails extends MessageReaction {
  users: ReactionUser[];
}

/** Answer of the reaction details of a message. */
export interface ReactionDetailsResponse {
  reactions: MessageReactionDetails[];
}

/** Names one reaction in a request. */
export type ReactionKey = { customEmojiId: Id } | { unicodeEmoji: string };

/**
 * A message of a channel (with `channelId`) or of a conversation (with
 * `conversationId` instead).
 */
export interface Message {
  id: Id;
  channelId?: Id;
  conversationId?: Id;
  authorId: Id;
  authorUsername: UserLabel;
  authorDisplayName: UserLabel;
  authorAvatarUrl: ImageUrl | null;
  /** Mentions are stored as `<@id>` and `<@&id>` tokens. */
  content: string;
  createdAt: IsoDateTime;
  editedAt: IsoDateTime | null;
  /** Shown as deleted; the content is not shown. */
  isDeleted: boolean;
  /** Null when not pinned. */
  pinnedAt: IsoDateTime | null;
  replyTo: MessageReplyRef | null;
  linkPreview: LinkPreview | null;
  /** Files; channel messages carry them. */
  attachments?: MessageAttachment[];
  reactions: MessageReaction[];
}

export interface ChannelMessage extends Message {
  channelId: Id;
  attachments: MessageAttachment[];
}

export interface ConversationMessage extends Message {
  conversationId: Id;
}

/** A page of history. */
export interface MessagePage<M extends Message = Message> {
  /** Oldest first. */
  messages: M[];
  /** Older messages exist. */
  hasMore: boolean;
  /** The page's oldest message, passed as `before` for the next page. */
  oldestId: Id | null;
}

/** Messages around one message. */
export interface MessageContext<M extends Message = Message> {
  /** Oldest first. */
  messages: M[];
  hasOlder: boolean;
  /** The message asked for. */
  messageId: Id;
}

/** Read state of one channel. */
export interface ReadStateSnapshot {
  channelId: Id;
  /** Absent when the service's count could not be read: the count shown stays. */
  unreadCount?: number;
  firstUnreadAt: IsoDateTime | null;
  firstUnreadMessageId: Id | null;
  lastReadAt: IsoDateTime | null;
  lastReadMessageId: Id | null;
}
