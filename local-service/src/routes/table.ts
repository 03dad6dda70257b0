import type { HttpMethod } from '../http.js';

/**
 * Every REST route the service answers, with the query and body keys it reads.
 * Routes without a handler answer 501 until their feature lands here.
 */
export interface ServiceRoute {
  method: HttpMethod;
  path: string;
  query: readonly string[];
  body: readonly string[];
  /** Public routes need no bearer token. */
  access: 'public' | 'user';
}

const reactionKey = ['customEmojiId', 'unicodeEmoji'] as const;
const uploadFile = ['fileName', 'contentType', 'size'] as const;

type Entry = [HttpMethod, string, { query?: readonly string[]; body?: readonly string[]; access?: 'public' }?];

const entries: Entry[] = [
  // Session
  ['POST', '/api/auth/register', { body: ['username', 'displayName', 'email', 'password', 'acceptedLegalDocuments'], access: 'public' }],
  ['POST', '/api/auth/login', { body: ['identifier', 'password'], access: 'public' }],
  ['POST', '/api/auth/handoff/exchange', { body: ['code'], access: 'public' }],
  ['POST', '/api/auth/refresh', { body: ['token'], access: 'public' }],
  ['GET', '/api/legal/catalog', { access: 'public' }],

  // Servers
  ['GET', '/api/servers'],
  ['POST', '/api/servers', { body: ['name'] }],
  ['GET', '/api/servers/{serverId}'],
  ['PATCH', '/api/servers/{serverId}', { body: ['name'] }],
  ['DELETE', '/api/servers/{serverId}'],
  ['POST', '/api/servers/{serverId}/icon/upload-session', { body: uploadFile }],
  ['POST', '/api/servers/{serverId}/icon/complete', { body: ['objectKey'] }],
  ['DELETE', '/api/servers/{serverId}/icon'],
  ['POST', '/api/servers/{serverId}/background/upload-session', { body: uploadFile }],
  ['POST', '/api/servers/{serverId}/background/complete', { body: ['objectKey'] }],
  ['DELETE', '/api/servers/{serverId}/background'],
  ['DELETE', '/api/servers/{serverId}/membership'],
  ['PUT', '/api/servers/{serverId}/membership/mentions', { body: ['mentionsEnabled'] }],
  ['GET', '/api/servers/{serverId}/channels'],
  ['POST', '/api/servers/{serverId}/channels', { body: ['name', 'topic', 'type', 'categoryId'] }],
  ['PATCH', '/api/servers/{serverId}/channels/{channelId}', { body: ['name', 'topic'] }],
  ['DELETE', '/api/servers/{serverId}/channels/{channelId}'],
  ['GET', '/api/servers/{serverId}/channels/categories'],
  ['POST', '/api/servers/{serverId}/channels/categories', { body: ['name'] }],
  ['PATCH', '/api/servers/{serverId}/channels/categories/{categoryId}', { body: ['name'] }],
  ['DELETE', '/api/servers/{serverId}/channels/categories/{categoryId}'],
  ['PUT', '/api/servers/{serverId}/channels/layout', { body: ['categories', 'channels'] }],
  ['GET', '/api/servers/{serverId}/channels/{channelId}/permissions'],
  ['PUT', '/api/servers/{serverId}/channels/{channelId}/permissions', { body: ['overrides'] }],
  ['GET', '/api/servers/{serverId}/categories/{categoryId}/permissions'],
  ['PUT', '/api/servers/{serverId}/categories/{categoryId}/permissions', { body: ['overrides'] }],
  ['GET', '/api/servers/{serverId}/members'],
  ['GET', '/api/servers/{serverId}/members/directory', { query: ['limit', 'cursor'] }],
  ['DELETE', '/api/servers/{serverId}/members/{userId}'],
  ['PUT', '/api/servers/{serverId}/members/{userId}/roles', { body: ['roleIds'] }],
  ['PUT', '/api/servers/{serverId}/members/{userId}/mute', { body: ['isMuted'] }],
  ['PUT', '/api/servers/{serverId}/members/{userId}/timeout', { body: ['durationMinutes', 'untilUtc', 'reason'] }],
  ['DELETE', '/api/servers/{serverId}/members/{userId}/timeout'],
  ['PUT', '/api/servers/{serverId}/members/{userId}/ban', { body: ['reason', 'isActive'] }],
  ['DELETE', '/api/servers/{serverId}/members/{userId}/ban'],
  ['PUT', '/api/servers/{serverId}/members/{userId}/voice-channel', { body: ['channelId'] }],
  ['GET', '/api/servers/{serverId}/read-states'],
  ['GET', '/api/servers/{serverId}/roles'],
  ['POST', '/api/servers/{serverId}/roles', { body: ['name', 'colorHex', 'permissions', 'displaySeparately', 'mentionable'] }],
  ['PATCH', '/api/servers/{serverId}/roles/{roleId}', { body: ['name', 'colorHex', 'permissions', 'displaySeparately', 'mentionable'] }],
  ['DELETE', '/api/servers/{serverId}/roles/{roleId}'],
  ['PUT', '/api/servers/{serverId}/roles/order', { body: ['roleIds'] }],
  ['GET', '/api/servers/{serverId}/commands'],
  ['GET', '/api/servers/{serverId}/emojis'],
  ['POST', '/api/servers/{serverId}/emojis', { body: ['name', 'objectKey', 'isAnimated'] }],
  ['POST', '/api/servers/{serverId}/emojis/upload-session', { body: uploadFile }],
  ['PATCH', '/api/servers/{serverId}/emojis/{emojiId}', { body: ['name'] }],
  ['DELETE', '/api/servers/{serverId}/emojis/{emojiId}'],
  ['GET', '/api/servers/{serverId}/bans'],
  ['GET', '/api/servers/{serverId}/moderation/logs'],
  ['GET', '/api/servers/{serverId}/voice-state'],
  ['GET', '/api/servers/{serverId}/invites'],
  ['POST', '/api/servers/{serverId}/invites', { body: ['expiresInHours', 'isUnlimited'] }],
  ['DELETE', '/api/servers/{serverId}/invites/{inviteId}'],
  ['POST', '/api/servers/{serverId}/invites/direct-messages', { body: ['targetUserId'] }],

  // Invites
  ['GET', '/api/invites/{code}'],
  ['POST', '/api/invites/{code}/join'],

  // Users
  ['PATCH', '/api/users/me', { body: ['status', 'displayName', 'allowDirectMessagesFromNonFriends'] }],
  ['POST', '/api/users/me/avatar/upload-session', { body: uploadFile }],
  ['POST', '/api/users/me/avatar/complete', { body: ['objectKey'] }],
  ['DELETE', '/api/users/me/avatar'],
  ['GET', '/api/users/me/emojis'],
  ['GET', '/api/users/{userId}/profile'],
  ['GET', '/api/users/{userId}/note'],
  ['PUT', '/api/users/{userId}/note', { body: ['content'] }],

  // Friends
  ['GET', '/api/friends'],
  ['GET', '/api/friends/search', { query: ['q'] }],
  ['POST', '/api/friends/requests', { body: ['targetUserId'] }],
  ['POST', '/api/friends/requests/{friendshipId}/accept'],
  ['POST', '/api/friends/requests/{friendshipId}/reject'],
  ['DELETE', '/api/friends/requests/{friendshipId}'],
  ['DELETE', '/api/friends/{userId}'],
  ['POST', '/api/friends/blocks', { body: ['targetUserId'] }],
  ['DELETE', '/api/friends/blocks/{userId}'],

  // Conversations
  ['GET', '/api/conversations'],
  ['GET', '/api/conversations/{conversationId}'],
  ['PATCH', '/api/conversations/{conversationId}', { body: ['name'] }],
  ['POST', '/api/conversations/direct/{userId}'],
  ['POST', '/api/conversations/group', { body: ['memberUserIds', 'name'] }],
  ['POST', '/api/conversations/{conversationId}/members', { body: ['userIds', 'name'] }],
  ['GET', '/api/conversations/{conversationId}/messages', { query: ['before', 'limit'] }],
  ['POST', '/api/conversations/{conversationId}/messages', { body: ['content', 'linkPreview', 'suppressLinkPreview'] }],
  ['POST', '/api/conversations/{conversationId}/messages/{messageId}/report', { body: ['reason'] }],
  ['DELETE', '/api/conversations/{conversationId}/messages/{messageId}/reactions'],
  ['GET', '/api/conversations/{conversationId}/messages/{messageId}/reactions/details', { query: reactionKey }],
  ['PUT', '/api/conversations/{conversationId}/messages/{messageId}/reactions/me', { body: reactionKey }],
  ['DELETE', '/api/conversations/{conversationId}/messages/{messageId}/reactions/me', { body: reactionKey }],
  ['GET', '/api/conversations/{conversationId}/voice/participants'],
  ['POST', '/api/conversations/{conversationId}/voice/join'],
  ['POST', '/api/conversations/{conversationId}/voice/leave'],
  ['POST', '/api/conversations/{conversationId}/voice/ping'],

  // Channel messages
  ['GET', '/api/channels/{channelId}/messages', { query: ['before', 'limit'] }],
  ['POST', '/api/channels/{channelId}/messages', { body: ['content', 'replyToMessageId', 'attachments', 'linkPreview', 'suppressLinkPreview'] }],
  ['GET', '/api/channels/{channelId}/messages/search', { query: ['q', 'authorId', 'beforeMessageId', 'limit'] }],
  ['POST', '/api/channels/{channelId}/messages/attachments/upload-session', { body: uploadFile }],
  ['GET', '/api/channels/{channelId}/messages/{messageId}/context', { query: ['before', 'after'] }],
  ['PATCH', '/api/channels/{channelId}/messages/{messageId}', { body: ['content', 'suppressLinkPreview'] }],
  ['DELETE', '/api/channels/{channelId}/messages/{messageId}'],
  ['GET', '/api/channels/{channelId}/messages/{messageId}/attachments/{attachmentId}/access-url'],
  ['POST', '/api/channels/{channelId}/messages/{messageId}/report', { body: ['reason'] }],
  ['DELETE', '/api/channels/{channelId}/messages/{messageId}/reactions'],
  ['GET', '/api/channels/{channelId}/messages/{messageId}/reactions/details', { query: reactionKey }],
  ['PUT', '/api/channels/{channelId}/messages/{messageId}/reactions/me', { body: reactionKey }],
  ['DELETE', '/api/channels/{channelId}/messages/{messageId}/reactions/me', { body: reactionKey }],
  ['DELETE', '/api/channels/{channelId}/messages/{messageId}/reactions/users/{userId}', { body: reactionKey }],
  ['PUT', '/api/channels/{channelId}/messages/{messageId}/pin'],
  ['DELETE', '/api/channels/{channelId}/messages/{messageId}/pin'],
  ['GET', '/api/channels/{channelId}/pins'],
  ['PUT', '/api/channels/{channelId}/read-state', { body: ['lastReadMessageId'] }],
  ['POST', '/api/channels/{channelId}/interactions/commands', { body: ['commandId', 'rawInput'] }],
  ['POST', '/api/channels/{channelId}/voice/join'],
  ['POST', '/api/channels/{channelId}/voice/leave'],

  // Link previews and notifications
  ['POST', '/api/link-previews/resolve', { body: ['url'] }],
  ['GET', '/api/notifications'],
  ['GET', '/api/notifications/unread-count'],
  ['GET', '/api/notifications/channel-tag-counts'],
  ['POST', '/api/notifications/read', { body: ['notificationIds', 'channelId', 'conversationId', 'markAll'] }],
];

export const routeTable: readonly ServiceRoute[] = entries.map(([method, path, options]) => ({
  method,
  path,
  query: options?.query ?? [],
  body: options?.body ?? [],
  access: options?.access ?? 'user',
}));
