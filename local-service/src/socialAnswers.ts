// How the social data and the server structure look on the wire.
import { categoryPermissions, channelPermissions } from './access/channelAccess.js';
import type { RequestContext } from './core.js';
import { me } from './core.js';
import { ApiError } from './http.js';
import type { Permission } from './access/permissions.js';
import type { ConversationRecord, MessageRecord, NotificationRecord, SocialData } from './records/socialState.js';
import { readMarkerKey, socialOf } from './records/socialState.js';
import type { CategoryRecord, ChannelRecord, MemberRecord, ServerRecord, State, UserRecord } from './records/state.js';
import { memberNickname, memberOf, serverPermissions } from './records/state.js';

export function serverNotFound(): ApiError {
  return new ApiError(404, 'moderation.server_not_found', 'The server could not be found.');
}

/** The route's server, when the caller belongs to it; outsiders learn nothing, not even that it exists. */
export function memberServer(ctx: RequestContext): ServerRecord {
  const server = ctx.core.state.servers.get(ctx.params.serverId ?? '');
  if (!server || !memberOf(ctx.core.state, server.id, me(ctx).id)) throw serverNotFound();
  return server;
}

/** The route's server, when the caller belongs to it and holds one of the permissions; 403 with the code otherwise. */
export function permittedServer(ctx: RequestContext, permissions: readonly Permission[], code: string, message: string): ServerRecord {
  const server = memberServer(ctx);
  const granted = serverPermissions(ctx.core.state, server, me(ctx).id);
  if (!permissions.some((permission) => granted.includes(permission))) throw new ApiError(403, code, message);
  return server;
}

function channelNotFound(): ApiError {
  return new ApiError(404, 'channels.channel_not_found', 'The channel could not be found.');
}

/**
 * The one gate of every route on a channel or a category: the route's item in
 * this server and what the caller may do under its rules; 404 when it is not
 * the server's, 403 when it is hidden from the caller or they lack what the
 * route needs.
 */
function inReach<T extends { id: string; serverId: string }>(
  found: T | undefined,
  server: ServerRecord,
  held: (item: T) => Permission[],
  needed: readonly Permission[],
  what: 'channel' | 'category',
): { item: T; held: Permission[] } {
  if (!found || found.serverId !== server.id) throw new ApiError(404, `channels.${what}_not_found`, `The ${what} could not be found.`);
  const granted = held(found);
  if (!needed.every((permission) => granted.includes(permission))) {
    const visible = granted.includes('ViewChannel');
    throw new ApiError(403, 'channels.forbidden', visible ? (what === 'channel' ? 'You cannot read this channel.' : 'You cannot do that in this category.') : `You cannot see this ${what}.`);
  }
  return { item: found, held: granted };
}

/** The route's channel in this server and what the caller may do there (the gate above). */
export function channelInReach(
  ctx: RequestContext,
  server: ServerRecord,
  needed: readonly Permission[] = ['ViewChannel'],
): { channel: ChannelRecord; held: Permission[] } {
  const state = ctx.core.state;
  const { item, held } = inReach(state.channels.get(ctx.params.channelId ?? ''), server, (channel) => channelPermissions(state, server, channel, me(ctx).id), ['ViewChannel', ...needed], 'channel');
  return { channel: item, held };
}

/** The category of this server named by `categoryId` (the route's, by default) and what the caller may do under its rules (the gate above). */
export function categoryInReach(
  ctx: RequestContext,
  server: ServerRecord,
  needed: readonly Permission[] = ['ViewChannel'],
  categoryId: string = ctx.params.categoryId ?? '',
): { category: CategoryRecord; held: Permission[] } {
  const state = ctx.core.state;
  const { item, held } = inReach(state.categories.get(categoryId), server, (category) => categoryPermissions(state, server, category.id, me(ctx).id), ['ViewChannel', ...needed], 'category');
  return { category: item, held };
}

function channelNeeding(ctx: RequestContext, needed: readonly Permission[]): ChannelRecord {
  const state = ctx.core.state;
  const named = state.channels.get(ctx.params.channelId ?? '');
  const server = named && state.servers.get(named.serverId);
  if (!server || !memberOf(state, server.id, me(ctx).id)) throw channelNotFound();
  const { channel } = channelInReach(ctx, server, needed);
  if (channel.type !== 'text') throw new ApiError(400, 'channels.not_text', 'Only text channels have messages.');
  return channel;
}

/** The route's text channel, when the caller may see it (writing needs no history). */
export function visibleChannel(ctx: RequestContext): ChannelRecord {
  return channelNeeding(ctx, ['ViewChannel']);
}

/** The route's text channel, when the caller may read its history. */
export function readableChannel(ctx: RequestContext): ChannelRecord {
  return channelNeeding(ctx, ['ViewChannel', 'ReadMessageHistory']);
}

/** The route's conversation, when the caller is one of its members. */
export function memberConversation(ctx: RequestContext): ConversationRecord {
  const conversation = socialOf(ctx.core.state).conversations.get(ctx.params.conversationId ?? '');
  if (!conversation || !conversation.memberIds.includes(me(ctx).id)) {
    throw new ApiError(404, 'conversations.conversation_not_found', 'The conversation could not be found.');
  }
  return conversation;
}

function userOf(state: State, userId: string): UserRecord | undefined {
  return state.users.get(userId);
}

const unknownUser = (userId: string) => ({ username: 'unknown', displayName: 'Unknown user', avatarUrl: null, status: 'offline' as const, id: userId, isBot: false });

export function memberAnswer(state: State, member: MemberRecord) {
  const user = userOf(state, member.userId) ?? unknownUser(member.userId);
  return {
    userId: member.userId,
    username: user.username,
    displayName: user.displayName,
    nickname: memberNickname(member),
    avatarUrl: user.avatarUrl,
    status: user.status,
    roleIds: [...member.roleIds],
    isMuted: member.isMuted,
    isTextMuted: member.isTextMuted,
    timedOutUntil: member.timedOutUntil,
    mentionsEnabled: member.mentionsEnabled,
    isBot: user.isBot,
    joinedAt: member.joinedAt,
  };
}

export function participantEntry(state: State, userId: string) {
  const user = userOf(state, userId) ?? unknownUser(userId);
  return { userId, displayName: user.displayName, avatarUrl: user.avatarUrl };
}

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

export function notificationAnswer(state: State, record: NotificationRecord) {
  const social = socialOf(state);
  const actor = record.actorId ? userOf(state, record.actorId) : undefined;
  return {
    id: record.id,
    type: record.type,
    friendshipId: record.friendshipId,
    serverId: record.serverId,
    serverName: record.serverId ? (state.servers.get(record.serverId)?.name ?? null) : null,
    channelId: record.channelId,
    channelName: record.channelId ? (state.channels.get(record.channelId)?.name ?? null) : null,
    messageId: record.messageId,
    conversationId: record.conversationId,
    conversationName: record.conversationId ? (social.conversations.get(record.conversationId)?.name ?? null) : null,
    conversationMessageId: record.conversationMessageId,
    actor: actor ? { userId: actor.id, displayName: actor.displayName, avatarUrl: actor.avatarUrl } : null,
    title: record.title,
    body: record.body,
    isRead: record.isRead,
    createdAt: record.createdAt,
    readAt: record.readAt,
  };
}

export const defaultMessagePageLimit = 50;
export const maxMessagePageLimit = 100;

/** A whole-number query value within bounds, or the fallback when absent; anything else is refused. */
export function limitQuery(query: URLSearchParams, fallback: number, max: number): number {
  const raw = query.get('limit');
  if (raw === null || raw === '') return fallback;
  const value = Number(raw);
  if (!Number.isInteger(value) || value < 1) throw new ApiError(400, 'request.invalid_query', 'limit must be a whole number of at least 1.');
  return Math.min(value, max);
}

/** The `limit` newest messages older than `before` (or the newest ones), oldest first. */
export function historyPage(state: State, history: MessageRecord[], before: string | null, limit: number, viewerId: string) {
  let end = history.length;
  if (before) {
    end = history.findIndex((message) => message.id === before);
    if (end < 0) throw new ApiError(404, 'messages.message_not_found', 'The message could not be found.');
  }
  const start = Math.max(0, end - limit);
  const page = history.slice(start, end);
  return {
    messages: page.map((message) => messageAnswer(state, message, viewerId)),
    hasMore: start > 0,
    oldestId: page[0]?.id ?? null,
  };
}
