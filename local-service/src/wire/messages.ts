// How messages, conversations and read states look on the wire.
import type { ConversationRecord, MessageRecord, SocialData } from '../records/socialState.js';
import { readMarkerKey, socialOf } from '../records/socialState.js';
import type { State } from '../records/state.js';
import { unknownUser, userOf } from './people.js';

/** Messages of a channel or conversation, oldest first. */
export function messagesOf(social: SocialData, place: { channelId?: string; conversationId?: string }): MessageRecord[] {
  const list = [...social.messages.values()].filter((message) =>
    place.channelId !== undefined ? message.channelId === place.channelId : message.conversationId === place.conversationId,
  );
  return list.sort((a, b) => a.createdAt.localeCompare(b.createdAt) || a.id.localeCompare(b.id));
}

export function messageAnswer(state: State, message: MessageRecord, viewerId: string) {
  const social = socialOf(state);
  const author = userOf(state, message.authorId) ?? unknownUser(message.authorId);
  const quoted = message.replyToMessageId ? social.messages.get(message.replyToMessageId) : undefined;
  const quotedAuthor = quoted && (userOf(state, quoted.authorId) ?? unknownUser(quoted.authorId));
  return {
    id: message.id,
    ...(message.channelId ? { channelId: message.channelId } : { conversationId: message.conversationId }),
    authorId: message.authorId,
    authorUsername: author.username,
    authorDisplayName: author.displayName,
    authorAvatarUrl: author.avatarUrl,
    content: message.isDeleted ? '' : message.content,
    createdAt: message.createdAt,
    editedAt: message.editedAt,
    isDeleted: message.isDeleted,
    pinnedAt: message.pinnedAt,
    replyTo:
      quoted && quotedAuthor
        ? {
            authorId: quoted.authorId,
            authorDisplayName: quotedAuthor.displayName,
            authorAvatarUrl: quotedAuthor.avatarUrl,
            content: quoted.isDeleted ? '' : quoted.content,
            isDeleted: quoted.isDeleted,
          }
        : null,
    linkPreview: message.linkPreview,
    ...(message.channelId ? { attachments: message.attachments.map((attachment) => ({ ...attachment })) } : {}),
    reactions: reactionList(message, viewerId),
  };
}

/** A message's reactions as one viewer sees them: counts, and whether the viewer is among them. */
export function reactionList(message: MessageRecord, viewerId: string) {
  return message.reactions
    .filter((reaction) => reaction.userIds.length > 0)
    .map((reaction) => ({
      key: reaction.key,
      kind: reaction.kind,
      unicodeEmoji: reaction.unicodeEmoji,
      customEmoji: reaction.customEmoji,
      count: reaction.userIds.length,
      reactedByCurrentUser: reaction.userIds.includes(viewerId),
    }));
}

export function conversationSummary(state: State, conversation: ConversationRecord) {
  const social = socialOf(state);
  const history = messagesOf(social, { conversationId: conversation.id });
  const last = history[history.length - 1];
  const lastAuthor = last && (userOf(state, last.authorId) ?? unknownUser(last.authorId));
  return {
    id: conversation.id,
    type: conversation.type,
    name: conversation.name,
    members: conversation.memberIds.map((userId) => {
      const user = userOf(state, userId) ?? unknownUser(userId);
      return {
        userId,
        username: user.username,
        displayName: user.displayName,
        avatarUrl: user.avatarUrl,
        status: user.status,
        isOwner: conversation.ownerId === userId,
      };
    }),
    lastMessage: last && lastAuthor ? { authorId: last.authorId, authorDisplayName: lastAuthor.displayName, content: last.isDeleted ? '' : last.content } : null,
    lastMessageAt: last?.createdAt ?? null,
    updatedAt: conversation.updatedAt,
  };
}

/** The user's unread count and markers in one text channel; others' messages after the marker count. */
export function readStateSnapshot(state: State, userId: string, channelId: string) {
  const social = socialOf(state);
  const marker = social.readMarkers.get(readMarkerKey(userId, channelId)) ?? null;
  const unread = messagesOf(social, { channelId }).filter(
    (message) => message.authorId !== userId && !message.isDeleted && (!marker || message.createdAt > marker.lastReadAt),
  );
  return {
    channelId,
    unreadCount: unread.length,
    firstUnreadAt: unread[0]?.createdAt ?? null,
    firstUnreadMessageId: unread[0]?.id ?? null,
    lastReadAt: marker?.lastReadAt ?? null,
    lastReadMessageId: marker?.lastReadMessageId ?? null,
  };
}
