// The REST routes the client calls: method, path (relative to the API base,
// parameters in braces), query keys and body keys. The operations build their
// requests from these entries, and the contract test holds them against the
// local service's route table.

export type HttpMethod = 'GET' | 'POST' | 'PUT' | 'PATCH' | 'DELETE';

export interface RouteDefinition {
  method: HttpMethod;
  path: string;
  query: readonly string[];
  body: readonly string[];
}

function route(method: HttpMethod, path: string, keys: { query?: readonly string[]; body?: readonly string[] } = {}): RouteDefinition {
  return { method, path, query: keys.query ?? [], body: keys.body ?? [] };
}

const uploadRequest = ['fileName', 'contentType', 'size'] as const;
const reactionKey = ['customEmojiId', 'unicodeEmoji'] as const;
const roleFields = ['name', 'colorHex', 'permissions', 'displaySeparately', 'mentionable'] as const;
const markReadBody = ['notificationIds', 'channelId', 'conversationId', 'markAll'] as const;

export const routes = {
  session: {
    refresh: route('POST', '/auth/refresh', { body: ['token'] }),
  },

  authApi: {
    register: route('POST', '/auth/register', { body: ['username', 'displayName', 'email', 'password', 'acceptedLegalDocuments'] }),
    login: route('POST', '/auth/login', { body: ['identifier', 'password'] }),
    exchangeHandoff: route('POST', '/auth/handoff/exchange', { body: ['code'] }),
  },

  legalApi: {
    getCatalog: route('GET', '/legal/catalog'),
  },

  serverApi: {
    getAll: route('GET', '/servers'),
    getServer: route('GET', '/servers/{serverId}'),
    create: route('POST', '/servers', { body: ['name'] }),
    update: route('PATCH', '/servers/{serverId}', { body: ['name'] }),
    createIconUploadSession: route('POST', '/servers/{serverId}/icon/upload-session', { body: uploadRequest }),
    finalizeIconUpload: route('POST', '/servers/{serverId}/icon/complete', { body: ['objectKey'] }),
    deleteIcon: route('DELETE', '/servers/{serverId}/icon'),
    createBackgroundUploadSession: route('POST', '/servers/{serverId}/background/upload-session', { body: uploadRequest }),
    finalizeBackgroundUpload: route('POST', '/servers/{serverId}/background/complete', { body: ['objectKey'] }),
    deleteBackground: route('DELETE', '/servers/{serverId}/background'),
    delete: route('DELETE', '/servers/{serverId}'),
    leave: route('DELETE', '/servers/{serverId}/membership'),
    getChannels: route('GET', '/servers/{serverId}/channels'),
    getChannelCategories: route('GET', '/servers/{serverId}/channels/categories'),
    createChannel: route('POST', '/servers/{serverId}/channels', { body: ['name', 'topic', 'type', 'categoryId'] }),
    updateChannel: route('PATCH', '/servers/{serverId}/channels/{channelId}', { body: ['name', 'topic'] }),
    deleteChannel: route('DELETE', '/servers/{serverId}/channels/{channelId}'),
    createCategory: route('POST', '/servers/{serverId}/channels/categories', { body: ['name'] }),
    updateCategory: route('PATCH', '/servers/{serverId}/channels/categories/{categoryId}', { body: ['name'] }),
    deleteCategory: route('DELETE', '/servers/{serverId}/channels/categories/{categoryId}'),
    reorderChannelLayout: route('PUT', '/servers/{serverId}/channels/layout', { body: ['categories', 'channels'] }),
    getMembers: route('GET', '/servers/{serverId}/members'),
    getMemberDirectoryPage: route('GET', '/servers/{serverId}/members/directory', { query: ['limit', 'cursor'] }),
    getChannelReadStates: route('GET', '/servers/{serverId}/read-states'),
    getRoles: route('GET', '/servers/{serverId}/roles'),
    getCommands: route('GET', '/servers/{serverId}/commands'),
    getEmojis: route('GET', '/servers/{serverId}/emojis'),
    createEmojiUploadSession: route('POST', '/servers/{serverId}/emojis/upload-session', { body: uploadRequest }),
    createEmoji: route('POST', '/servers/{serverId}/emojis', { body: ['name', 'objectKey', 'isAnimated'] }),
    updateEmoji: route('PATCH', '/servers/{serverId}/emojis/{emojiId}', { body: ['name'] }),
    deleteEmoji: route('DELETE', '/servers/{serverId}/emojis/{emojiId}'),
    createRole: route('POST', '/servers/{serverId}/roles', { body: roleFields }),
    updateRole: route('PATCH', '/servers/{serverId}/roles/{roleId}', { body: roleFields }),
    deleteRole: route('DELETE', '/servers/{serverId}/roles/{roleId}'),
    reorderRoles: route('PUT', '/servers/{serverId}/roles/order', { body: ['roleIds'] }),
    updateMemberRoles: route('PUT', '/servers/{serverId}/members/{userId}/roles', { body: ['roleIds'] }),
    updateMemberMute: route('PUT', '/servers/{serverId}/members/{userId}/mute', { body: ['isMuted'] }),
    applyMemberTimeout: route('PUT', '/servers/{serverId}/members/{userId}/timeout', { body: ['durationMinutes', 'untilUtc', 'reason'] }),
    clearMemberTimeout: route('DELETE', '/servers/{serverId}/members/{userId}/timeout'),
    applyMemberBan: route('PUT', '/servers/{serverId}/members/{userId}/ban', { body: ['reason', 'isActive'] }),
    clearMemberBan: route('DELETE', '/servers/{serverId}/members/{userId}/ban'),
    moveMemberVoiceChannel: route('PUT', '/servers/{serverId}/members/{userId}/voice-channel', { body: ['channelId'] }),
    kickMember: route('DELETE', '/servers/{serverId}/members/{userId}'),
    getBans: route('GET', '/servers/{serverId}/bans'),
    getModerationLogs: route('GET', '/servers/{serverId}/moderation/logs'),
    getChannelPermissions: route('GET', '/servers/{serverId}/channels/{channelId}/permissions'),
    replaceChannelPermissions: route('PUT', '/servers/{serverId}/channels/{channelId}/permissions', { body: ['overrides'] }),
    // Category overrides live under /categories; the category itself under /channels/categories.
    getCategoryPermissions: route('GET', '/servers/{serverId}/categories/{categoryId}/permissions'),
    replaceCategoryPermissions: route('PUT', '/servers/{serverId}/categories/{categoryId}/permissions', { body: ['overrides'] }),
    updateOwnMentionPreference: route('PUT', '/servers/{serverId}/membership/mentions', { body: ['mentionsEnabled'] }),
    getVoiceState: route('GET', '/servers/{serverId}/voice-state'),
    createInvite: route('POST', '/servers/{serverId}/invites', { body: ['expiresInHours', 'isUnlimited'] }),
    getInvites: route('GET', '/servers/{serverId}/invites'),
    deleteInvite: route('DELETE', '/servers/{serverId}/invites/{inviteId}'),
    sendDirectInvite: route('POST', '/servers/{serverId}/invites/direct-messages', { body: ['targetUserId'] }),
  },

  inviteApi: {
    get: route('GET', '/invites/{code}'),
    join: route('POST', '/invites/{code}/join'),
  },

  userApi: {
    updateMe: route('PATCH', '/users/me', { body: ['status', 'displayName', 'allowDirectMessagesFromNonFriends'] }),
    createAvatarUploadSession: route('POST', '/users/me/avatar/upload-session', { body: uploadRequest }),
    finalizeAvatarUpload: route('POST', '/users/me/avatar/complete', { body: ['objectKey'] }),
    deleteAvatar: route('DELETE', '/users/me/avatar'),
    getEmojis: route('GET', '/users/me/emojis'),
    getProfileSummary: route('GET', '/users/{userId}/profile'),
    getNote: route('GET', '/users/{userId}/note'),
    saveNote: route('PUT', '/users/{userId}/note', { body: ['content'] }),
  },

  friendsApi: {
    getOverview: route('GET', '/friends'),
    search: route('GET', '/friends/search', { query: ['q'] }),
    sendRequest: route('POST', '/friends/requests', { body: ['targetUserId'] }),
    acceptRequest: route('POST', '/friends/requests/{friendshipId}/accept'),
    rejectRequest: route('POST', '/friends/requests/{friendshipId}/reject'),
    cancelRequest: route('DELETE', '/friends/requests/{friendshipId}'),
    removeFriend: route('DELETE', '/friends/{userId}'),
    blockUser: route('POST', '/friends/blocks', { body: ['targetUserId'] }),
    unblockUser: route('DELETE', '/friends/blocks/{userId}'),
  },

  conversationApi: {
    getAll: route('GET', '/conversations'),
    getConversation: route('GET', '/conversations/{conversationId}'),
    createDirectConversation: route('POST', '/conversations/direct/{userId}'),
    createGroupConversation: route('POST', '/conversations/group', { body: ['memberUserIds', 'name'] }),
    addMembers: route('POST', '/conversations/{conversationId}/members', { body: ['userIds', 'name'] }),
    updateConversation: route('PATCH', '/conversations/{conversationId}', { body: ['name'] }),
    getMessages: route('GET', '/conversations/{conversationId}/messages', { query: ['before', 'limit'] }),
    sendMessage: route('POST', '/conversations/{conversationId}/messages', { body: ['content', 'linkPreview', 'suppressLinkPreview'] }),
    reportMessage: route('POST', '/conversations/{conversationId}/messages/{messageId}/report', { body: ['reason'] }),
    clearAllReactions: route('DELETE', '/conversations/{conversationId}/messages/{messageId}/reactions'),
    getReactionDetails: route('GET', '/conversations/{conversationId}/messages/{messageId}/reactions/details', { query: reactionKey }),
    addReaction: route('PUT', '/conversations/{conversationId}/messages/{messageId}/reactions/me', { body: reactionKey }),
    removeReaction: route('DELETE', '/conversations/{conversationId}/messages/{messageId}/reactions/me', { body: reactionKey }),
    getVoiceParticipants: route('GET', '/conversations/{conversationId}/voice/participants'),
  },

  messageApi: {
    getMessages: route('GET', '/channels/{channelId}/messages', { query: ['before', 'limit'] }),
    getMessageContext: route('GET', '/channels/{channelId}/messages/{messageId}/context', { query: ['before', 'after'] }),
    createAttachmentUploadSession: route('POST', '/channels/{channelId}/messages/attachments/upload-session', { body: uploadRequest }),
    getAttachmentAccessUrl: route('GET', '/channels/{channelId}/messages/{messageId}/attachments/{attachmentId}/access-url'),
    send: route('POST', '/channels/{channelId}/messages', {
      body: ['content', 'replyToMessageId', 'attachments', 'linkPreview', 'suppressLinkPreview'],
    }),
    executeCommand: route('POST', '/channels/{channelId}/interactions/commands', { body: ['commandId', 'rawInput'] }),
    edit: route('PATCH', '/channels/{channelId}/messages/{messageId}', { body: ['content', 'suppressLinkPreview'] }),
    delete: route('DELETE', '/channels/{channelId}/messages/{messageId}'),
    report: route('POST', '/channels/{channelId}/messages/{messageId}/report', { body: ['reason'] }),
    clearAllReactions: route('DELETE', '/channels/{channelId}/messages/{messageId}/reactions'),
    getReactionDetails: route('GET', '/channels/{channelId}/messages/{messageId}/reactions/details', { query: reactionKey }),
    addReaction: route('PUT', '/channels/{channelId}/messages/{messageId}/reactions/me', { body: reactionKey }),
    removeReaction: route('DELETE', '/channels/{channelId}/messages/{messageId}/reactions/me', { body: reactionKey }),
    removeUserReaction: route('DELETE', '/channels/{channelId}/messages/{messageId}/reactions/users/{userId}', { body: reactionKey }),
    updateReadState: route('PUT', '/channels/{channelId}/read-state', { body: ['lastReadMessageId'] }),
    getPins: route('GET', '/channels/{channelId}/pins'),
    pin: route('PUT', '/channels/{channelId}/messages/{messageId}/pin'),
    unpin: route('DELETE', '/channels/{channelId}/messages/{messageId}/pin'),
    search: route('GET', '/channels/{channelId}/messages/search', { query: ['q', 'authorId', 'beforeMessageId', 'limit'] }),
  },

  linkPreviewApi: {
    resolve: route('POST', '/link-previews/resolve', { body: ['url'] }),
  },

  notificationApi: {
    getNotifications: route('GET', '/notifications'),
    getUnreadCount: route('GET', '/notifications/unread-count'),
    getChannelTagCounts: route('GET', '/notifications/channel-tag-counts'),
    markRead: route('POST', '/notifications/read', { body: markReadBody }),
  },

  // Called through `api` by the voice engine and the conversation screens.
  voice: {
    joinChannel: route('POST', '/channels/{channelId}/voice/join'),
    leaveChannel: route('POST', '/channels/{channelId}/voice/leave'),
    joinConversation: route('POST', '/conversations/{conversationId}/voice/join'),
    leaveConversation: route('POST', '/conversations/{conversationId}/voice/leave'),
    pingConversation: route('POST', '/conversations/{conversationId}/voice/ping'),
    getConversationParticipants: route('GET', '/conversations/{conversationId}/voice/participants'),
  },
} as const satisfies Record<string, Record<string, RouteDefinition>>;

export type RouteGroup = keyof typeof routes;

/** Every route with its group and operation name, e.g. "serverApi.getServer". */
export function listRoutes(): Array<RouteDefinition & { name: string }> {
  return Object.entries(routes).flatMap(([group, entries]) =>
    Object.entries(entries).map(([operation, definition]) => ({ ...(definition as RouteDefinition), name: `${group}.${operation}` })),
  );
}
