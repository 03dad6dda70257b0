// @vitest-environment node
import { fixtureCredentials, pathShape, routeTable } from '@quorvel/local-service';
import type { LoggedRequest } from '@quorvel/local-service';
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { startClientHarness } from '../test/localService';

const harness = await startClientHarness();
const client = await import('./index');
const { useAuthStore } = await import('../session');
const {
  api,
  authApi,
  buildPath,
  conversationApi,
  friendsApi,
  InvalidPathParameterError,
  inviteApi,
  legalApi,
  linkPreviewApi,
  listRoutes,
  messageApi,
  notificationApi,
  routes,
  serverApi,
  userApi,
} = client;
const { service } = harness;

afterAll(() => harness.stop());

async function signIn() {
  const answer = await authApi.login(fixtureCredentials.alice);
  useAuthStore.getState().setAuth(answer.user, answer.accessToken, answer.refreshToken);
  service.control.clearRequests();
}

// Sample arguments; the ids need not exist, most routes answer 501 for now.
const S = '0b6f3f5e-1c2d-4e3f-8a4b-5c6d7e8f9a01';
const C = '0b6f3f5e-1c2d-4e3f-8a4b-5c6d7e8f9a02';
const M = '0b6f3f5e-1c2d-4e3f-8a4b-5c6d7e8f9a03';
const U = '0b6f3f5e-1c2d-4e3f-8a4b-5c6d7e8f9a04';
const X = '0b6f3f5e-1c2d-4e3f-8a4b-5c6d7e8f9a05';
const upload = { fileName: 'a.png', contentType: 'image/png', size: 3 };
const role = { name: 'R', colorHex: '#ffffff', permissions: ['Speak' as const], displaySeparately: true, mentionable: false };
const override = { targetType: 'Role' as const, targetRoleId: X, targetUserId: null, allowPermissions: [], denyPermissions: [] };
const preview = { url: 'https://quorvel.test', siteName: null, title: null, description: null, imageUrl: null };
const emoji = { unicodeEmoji: '👍' };

/** Every client operation with arguments that fill every key it can send. */
const invocations: Record<string, () => Promise<unknown>> = {
  'authApi.register': () =>
    authApi.register({ username: 'zed', displayName: 'Zed', email: 'zed@quorvel.test', password: 'long-enough', acceptedLegalDocuments: [] }),
  'authApi.login': () => authApi.login(fixtureCredentials.alice),
  'authApi.exchangeHandoff': () => authApi.exchangeHandoff('code'),
  'legalApi.getCatalog': () => legalApi.getCatalog(),

  'serverApi.getAll': () => serverApi.getAll(),
  'serverApi.getServer': () => serverApi.getServer(S),
  'serverApi.create': () => serverApi.create('New'),
  'serverApi.update': () => serverApi.update(S, { name: 'Renamed' }),
  'serverApi.createIconUploadSession': () => serverApi.createIconUploadSession(S, upload),
  'serverApi.finalizeIconUpload': () => serverApi.finalizeIconUpload(S, { objectKey: 'k' }),
  'serverApi.deleteIcon': () => serverApi.deleteIcon(S),
  'serverApi.createBackgroundUploadSession': () => serverApi.createBackgroundUploadSession(S, upload),
  'serverApi.finalizeBackgroundUpload': () => serverApi.finalizeBackgroundUpload(S, { objectKey: 'k' }),
  'serverApi.deleteBackground': () => serverApi.deleteBackground(S),
  'serverApi.delete': () => serverApi.delete(S),
  'serverApi.leave': () => serverApi.leave(S),
  'serverApi.getChannels': () => serverApi.getChannels(S),
  'serverApi.getChannelCategories': () => serverApi.getChannelCategories(S),
  'serverApi.createChannel': () => serverApi.createChannel(S, { name: 'c', topic: null, type: 'text', categoryId: X }),
  'serverApi.updateChannel': () => serverApi.updateChannel(S, C, { name: 'c', topic: 't' }),
  'serverApi.deleteChannel': () => serverApi.deleteChannel(S, C),
  'serverApi.createCategory': () => serverApi.createCategory(S, 'Cat'),
  'serverApi.updateCategory': () => serverApi.updateCategory(S, X, { name: 'Cat' }),
  'serverApi.deleteCategory': () => serverApi.deleteCategory(S, X),
  'serverApi.reorderChannelLayout': () =>
    serverApi.reorderChannelLayout(S, { categories: [{ id: X, position: 0 }], channels: [{ id: C, categoryId: X, position: 1 }] }),
  'serverApi.getMembers': () => serverApi.getMembers(S),
  'serverApi.getMemberDirectoryPage': () => serverApi.getMemberDirectoryPage(S, 'cursor-1'),
  'serverApi.getChannelReadStates': () => serverApi.getChannelReadStates(S),
  'serverApi.getRoles': () => serverApi.getRoles(S),
  'serverApi.getCommands': () => serverApi.getCommands(S),
  'serverApi.getEmojis': () => serverApi.getEmojis(S),
  'serverApi.createEmojiUploadSession': () => serverApi.createEmojiUploadSession(S, upload),
  'serverApi.createEmoji': () => serverApi.createEmoji(S, { name: 'e', objectKey: 'k', isAnimated: false }),
  'serverApi.updateEmoji': () => serverApi.updateEmoji(S, X, { name: 'e' }),
  'serverApi.deleteEmoji': () => serverApi.deleteEmoji(S, X),
  'serverApi.createRole': () => serverApi.createRole(S, role),
  'serverApi.updateRole': () => serverApi.updateRole(S, X, role),
  'serverApi.deleteRole': () => serverApi.deleteRole(S, X),
  'serverApi.reorderRoles': () => serverApi.reorderRoles(S, [X]),
  'serverApi.updateMemberRoles': () => serverApi.updateMemberRoles(S, U, [X]),
  'serverApi.updateMemberMute': () => serverApi.updateMemberMute(S, U, true),
  'serverApi.applyMemberTimeout': () => serverApi.applyMemberTimeout(S, U, { durationMinutes: 10, untilUtc: null, reason: 'r' }),
  'serverApi.clearMemberTimeout': () => serverApi.clearMemberTimeout(S, U),
  'serverApi.applyMemberBan': () => serverApi.applyMemberBan(S, U, { reason: null, isActive: true }),
  'serverApi.clearMemberBan': () => serverApi.clearMemberBan(S, U),
  'serverApi.moveMemberVoiceChannel': () => serverApi.moveMemberVoiceChannel(S, U, C),
  'serverApi.kickMember': () => serverApi.kickMember(S, U),
  'serverApi.getBans': () => serverApi.getBans(S),
  'serverApi.getModerationLogs': () => serverApi.getModerationLogs(S),
  'serverApi.getChannelPermissions': () => serverApi.getChannelPermissions(S, C),
  'serverApi.replaceChannelPermissions': () => serverApi.replaceChannelPermissions(S, C, [override]),
  'serverApi.getCategoryPermissions': () => serverApi.getCategoryPermissions(S, X),
  'serverApi.replaceCategoryPermissions': () => serverApi.replaceCategoryPermissions(S, X, [override]),
  'serverApi.updateOwnMentionPreference': () => serverApi.updateOwnMentionPreference(S, false),
  'serverApi.getVoiceState': () => serverApi.getVoiceState(S),
  'serverApi.createInvite': () => serverApi.createInvite(S, { expiresInHours: 24, isUnlimited: false }),
  'serverApi.getInvites': () => serverApi.getInvites(S),
  'serverApi.deleteInvite': () => serverApi.deleteInvite(S, X),
  'serverApi.sendDirectInvite': () => serverApi.sendDirectInvite(S, { targetUserId: U }),

  'inviteApi.get': () => inviteApi.get('AbC123'),
  'inviteApi.join': () => inviteApi.join('AbC123'),

  'userApi.updateMe': () => userApi.updateMe({ displayName: 'Alice' }),
  'userApi.createAvatarUploadSession': () => userApi.createAvatarUploadSession(upload),
  'userApi.finalizeAvatarUpload': () => userApi.finalizeAvatarUpload({ objectKey: 'k' }),
  'userApi.deleteAvatar': () => userApi.deleteAvatar(),
  'userApi.getEmojis': () => userApi.getEmojis(),
  'userApi.getProfileSummary': () => userApi.getProfileSummary(U),
  'userApi.getNote': () => userApi.getNote(U),
  'userApi.saveNote': () => userApi.saveNote(U, 'note'),

  'friendsApi.getOverview': () => friendsApi.getOverview(),
  'friendsApi.search': () => friendsApi.search('bo'),
  'friendsApi.sendRequest': () => friendsApi.sendRequest(U),
  'friendsApi.acceptRequest': () => friendsApi.acceptRequest(X),
  'friendsApi.rejectRequest': () => friendsApi.rejectRequest(X),
  'friendsApi.cancelRequest': () => friendsApi.cancelRequest(X),
  'friendsApi.removeFriend': () => friendsApi.removeFriend(U),
  'friendsApi.blockUser': () => friendsApi.blockUser(U),
  'friendsApi.unblockUser': () => friendsApi.unblockUser(U),

  'conversationApi.getAll': () => conversationApi.getAll(),
  'conversationApi.getConversation': () => conversationApi.getConversation(C),
  'conversationApi.createDirectConversation': () => conversationApi.createDirectConversation(U),
  'conversationApi.createGroupConversation': () => conversationApi.createGroupConversation({ memberUserIds: [U], name: 'G' }),
  'conversationApi.addMembers': () => conversationApi.addMembers(C, { userIds: [U], name: 'G' }),
  'conversationApi.updateConversation': () => conversationApi.updateConversation(C, { name: 'G' }),
  'conversationApi.getMessages': () => conversationApi.getMessages(C, M, 20),
  'conversationApi.sendMessage': () => conversationApi.sendMessage(C, { content: 'hi', linkPreview: preview, suppressLinkPreview: true }),
  'conversationApi.reportMessage': () => conversationApi.reportMessage(C, M, { reason: 'spam' }),
  'conversationApi.clearAllReactions': () => conversationApi.clearAllReactions(C, M),
  'conversationApi.getReactionDetails': () => conversationApi.getReactionDetails(C, M, emoji),
  'conversationApi.addReaction': () => conversationApi.addReaction(C, M, { customEmojiId: X }),
  'conversationApi.removeReaction': () => conversationApi.removeReaction(C, M, emoji),
  'conversationApi.getVoiceParticipants': () => conversationApi.getVoiceParticipants(C),

  'messageApi.getMessages': () => messageApi.getMessages(C, M),
  'messageApi.getMessageContext': () => messageApi.getMessageContext(C, M),
  'messageApi.createAttachmentUploadSession': () => messageApi.createAttachmentUploadSession(C, upload),
  'messageApi.getAttachmentAccessUrl': () => messageApi.getAttachmentAccessUrl(C, M, X),
  'messageApi.send': () =>
    messageApi.send(C, {
      content: 'hi',
      replyToMessageId: M,
      attachments: [{ objectKey: 'k', fileName: 'a.png' }],
      linkPreview: preview,
      suppressLinkPreview: true,
    }),
  'messageApi.executeCommand': () => messageApi.executeCommand(C, { commandId: X, rawInput: '/roll' }),
  'messageApi.edit': () => messageApi.edit(C, M, 'edited', { suppressLinkPreview: true }),
  'messageApi.delete': () => messageApi.delete(C, M),
  'messageApi.report': () => messageApi.report(C, M, { reason: null }),
  'messageApi.clearAllReactions': () => messageApi.clearAllReactions(C, M),
  'messageApi.getReactionDetails': () => messageApi.getReactionDetails(C, M, { customEmojiId: X }),
  'messageApi.addReaction': () => messageApi.addReaction(C, M, emoji),
  'messageApi.removeReaction': () => messageApi.removeReaction(C, M, emoji),
  'messageApi.removeUserReaction': () => messageApi.removeUserReaction(C, M, U, emoji),
  'messageApi.updateReadState': () => messageApi.updateReadState(C, { lastReadMessageId: M }),
  'messageApi.getPins': () => messageApi.getPins(C),
  'messageApi.pin': () => messageApi.pin(C, M),
  'messageApi.unpin': () => messageApi.unpin(C, M),
  'messageApi.search': () => messageApi.search(C, { q: 'hello', authorId: U, beforeMessageId: M, limit: 25 }),

  'linkPreviewApi.resolve': () => linkPreviewApi.resolve('https://quorvel.test', new AbortController().signal),

  'notificationApi.getNotifications': () => notificationApi.getNotifications(),
  'notificationApi.getUnreadCount': () => notificationApi.getUnreadCount(),
  'notificationApi.getChannelTagCounts': () => notificationApi.getChannelTagCounts(),
  'notificationApi.markRead': () => notificationApi.markRead({ markAll: true }),

  'voice.joinChannel': () => api.post(buildPath(routes.voice.joinChannel.path, { channelId: C })),
  'voice.leaveChannel': () => api.post(buildPath(routes.voice.leaveChannel.path, { channelId: C })),
  'voice.joinConversation': () => api.post(buildPath(routes.voice.joinConversation.path, { conversationId: C })),
  'voice.leaveConversation': () => api.post(buildPath(routes.voice.leaveConversation.path, { conversationId: C })),
  'voice.pingConversation': () => api.post(buildPath(routes.voice.pingConversation.path, { conversationId: C })),
  'voice.getConversationParticipants': () => api.get(buildPath(routes.voice.getConversationParticipants.path, { conversationId: C })),
};

const clientRoutes = listRoutes();
const serviceKey = (method: string, path: string) => `${method} ${pathShape(path)}`;
const serviceRoutes = new Map(routeTable.map((route) => [serviceKey(route.method, route.path), route]));
const sorted = (keys: readonly string[]) => [...keys].sort();

/** Keys a sample cannot send together with the others: alternatives of one body or query. */
const notSentBySample: Record<string, string[]> = {
  'conversationApi.getReactionDetails': ['customEmojiId'],
  'conversationApi.addReaction': ['unicodeEmoji'],
  'conversationApi.removeReaction': ['customEmojiId'],
  'messageApi.getReactionDetails': ['unicodeEmoji'],
  'messageApi.addReaction': ['customEmojiId'],
  'messageApi.removeReaction': ['customEmojiId'],
  'messageApi.removeUserReaction': ['customEmojiId'],
  'notificationApi.markRead': ['notificationIds', 'channelId', 'conversationId'],
  'userApi.updateMe': ['status', 'allowDirectMessagesFromNonFriends'],
};

describe('the route manifest and the local service', () => {
  it('match route for route: method, path, query keys and body keys', () => {
    const mismatches = clientRoutes.flatMap((route) => {
      const match = serviceRoutes.get(serviceKey(route.method, `/api${route.path}`));
      if (!match) return [`${route.name}: no service route for ${route.method} /api${route.path}`];
      const problems: string[] = [];
      if (sorted(match.query).join() !== sorted(route.query).join()) problems.push(`${route.name}: query ${match.query} vs ${route.query}`);
      if (sorted(match.body).join() !== sorted(route.body).join()) problems.push(`${route.name}: body ${match.body} vs ${route.body}`);
      return problems;
    });
    const used = new Set(clientRoutes.map((route) => serviceKey(route.method, `/api${route.path}`)));
    const unused = [...serviceRoutes.keys()].filter((key) => !used.has(key)).map((key) => `service only: ${key}`);
    expect([...mismatches, ...unused]).toEqual([]);
  });
});

describe('every operation', () => {
  beforeAll(signIn);

  it('has a sample invocation, one per route but the refresh', () => {
    const names = clientRoutes.map((route) => route.name).filter((name) => name !== 'session.refresh');
    expect(sorted(Object.keys(invocations))).toEqual(sorted(names));
  });

  it('sends one request of its route, with exactly its query and body keys', async () => {
    const mismatches: string[] = [];
    for (const route of clientRoutes.filter((entry) => entry.name !== 'session.refresh')) {
      service.control.clearRequests();
      await invocations[route.name]!().catch(() => undefined);
      const template = `/api${route.path}`;
      const sent = service.control.requests();
      if (sent.length !== 1 || sent[0]!.route !== template || sent[0]!.method !== route.method) {
        mismatches.push(`${route.name}: sent ${sent.map((request) => `${request.method} ${request.route ?? request.path}`).join(', ')}`);
        continue;
      }
      const request = sent[0] as LoggedRequest;
      const skipped = notSentBySample[route.name] ?? [];
      const bodyKeys = request.body && typeof request.body === 'object' ? Object.keys(request.body) : [];
      const expectedBody = route.body.filter((key) => !skipped.includes(key));
      const expectedQuery = route.query.filter((key) => !skipped.includes(key));
      if (sorted(bodyKeys).join() !== sorted(expectedBody).join()) mismatches.push(`${route.name}: body ${bodyKeys} vs ${expectedBody}`);
      const queryKeys = Object.keys(request.query);
      if (sorted(queryKeys).join() !== sorted(expectedQuery).join()) mismatches.push(`${route.name}: query ${queryKeys} vs ${expectedQuery}`);
    }
    expect(mismatches).toEqual([]);
  });
});

describe('request shapes', () => {
  beforeEach(signIn);

  const lastRequest = () => service.control.requests().at(-1)!;

  it.each([
    ['the directory without a cursor sends only limit 120', () => serverApi.getMemberDirectoryPage(S), { limit: '120' }],
    ['the directory with a cursor also sends it', () => serverApi.getMemberDirectoryPage(S, 'next', 40), { limit: '40', cursor: 'next' }],
    ['a search with only a query sends only q', () => messageApi.search(C, { q: 'hi' }), { q: 'hi' }],
    ['a search leaves a limit of 0 out', () => messageApi.search(C, { q: 'hi', limit: 0, authorId: null }), { q: 'hi' }],
    ['the newest message page sends no before', () => conversationApi.getMessages(C), { limit: '50' }],
    ['a message context defaults to 25 and 25', () => messageApi.getMessageContext(C, M), { before: '25', after: '25' }],
    ['a reaction detail sends the key as query', () => messageApi.getReactionDetails(C, M, emoji), { unicodeEmoji: '👍' }],
  ])('%s', async (_name, call, query) => {
    await call().catch(() => undefined);
    expect(lastRequest().query).toEqual(query);
  });

  it.each([
    ['createRole without a body', () => serverApi.createRole(S), {}],
    ['createInvite without a body', () => serverApi.createInvite(S), {}],
    ['report without a body', () => messageApi.report(C, M), {}],
    ['reportMessage without a body', () => conversationApi.reportMessage(C, M), {}],
    ['removeReaction, as the body of a DELETE', () => messageApi.removeReaction(C, M, { customEmojiId: X }), { customEmojiId: X }],
    ['removeUserReaction, as the body of a DELETE', () => messageApi.removeUserReaction(C, M, U, emoji), emoji],
    ['conversation removeReaction, as the body of a DELETE', () => conversationApi.removeReaction(C, M, emoji), emoji],
    ['an edit without options', () => messageApi.edit(C, M, 'x'), { content: 'x' }],
    ['an edit that suppresses the preview', () => messageApi.edit(C, M, 'x', { suppressLinkPreview: true }), { content: 'x', suppressLinkPreview: true }],
    ['a group without a name', () => conversationApi.createGroupConversation({ memberUserIds: [U] }), { memberUserIds: [U] }],
    [
      'a registration with a blank display name',
      () => authApi.register({ username: 'zed', displayName: '  ', email: 'z@quorvel.test', password: 'long-enough', acceptedLegalDocuments: [] }),
      { username: 'zed', email: 'z@quorvel.test', password: 'long-enough', acceptedLegalDocuments: [] },
    ],
    ['markAsRead', () => notificationApi.markAsRead(X), { notificationIds: [X] }],
    ['markChannelAsRead', () => notificationApi.markChannelAsRead(C), { channelId: C }],
    ['markConversationAsRead', () => notificationApi.markConversationAsRead(C), { conversationId: C }],
    ['markAllAsRead', () => notificationApi.markAllAsRead(), { markAll: true }],
  ])('%s sends its body', async (_name, call, body) => {
    await call().catch(() => undefined);
    expect(lastRequest().body).toEqual(body);
  });

  it.each([
    ['a/../b', '/api/invites/a%2F..%2Fb', 'a/../b'],
    ['../servers/x', '/api/invites/..%2Fservers%2Fx', '../servers/x'],
    ['a?b#c', '/api/invites/a%3Fb%23c', 'a?b#c'],
    ['kod çay', '/api/invites/kod%20%C3%A7ay', 'kod çay'],
  ])('puts the invite code %j into one percent-encoded segment', async (code, path, param) => {
    await inviteApi.get(code).catch(() => undefined);
    await inviteApi.join(code).catch(() => undefined);
    const [get, join] = service.control.requests();
    expect(get).toMatchObject({ method: 'GET', path, route: '/api/invites/{code}', params: { code: param } });
    expect(join).toMatchObject({ method: 'POST', path: `${path}/join`, route: '/api/invites/{code}/join', params: { code: param } });
  });

  it.each(['', '.', '..'])('refuses the invite code %j without sending anything', async (code) => {
    await expect(inviteApi.join(code)).rejects.toBeInstanceOf(InvalidPathParameterError);
    expect(service.control.requests()).toHaveLength(0);
  });

  it('aborts a link preview when its signal fires', async () => {
    service.control.failNext({ path: '/api/link-previews/resolve', delayMs: 1000, status: 200, body: {} });
    const controller = new AbortController();
    const resolving = linkPreviewApi.resolve('https://quorvel.test', controller.signal);
    controller.abort();
    await expect(resolving).rejects.toMatchObject({ code: 'ERR_CANCELED' });
  });
});

describe('notification answers', () => {
  beforeEach(signIn);

  const canned = (path: string, body: unknown) => service.control.failNext({ method: 'GET', path, status: 200, body });
  const raw = {
    id: X,
    type: 'user_tagged',
    friendshipId: null,
    serverId: S,
    serverName: 'S',
    channelId: C,
    channelName: 'general',
    messageId: M,
    conversationId: null,
    conversationName: null,
    conversationMessageId: null,
    actor: { userId: U, displayName: 'Bob', avatarUrl: null },
    title: 't',
    body: 'b',
    isRead: false,
    createdAt: '2025-01-01T00:00:00Z',
    readAt: null,
  };

  it.each([
    [{ unreadCount: 3 }, 3],
    // A count that cannot be read is none, so the count shown stays.
    [{ unreadCount: '3' }, null],
    [{ unreadCount: 2.5 }, null],
    [{}, 0],
  ])('reads the unread count of %j as %s', async (body, count) => {
    canned('/api/notifications/unread-count', body);
    expect(await notificationApi.getUnreadCount()).toBe(count);
  });

  it('normalises the list and the mention counts of the centre', async () => {
    canned('/api/notifications', { notifications: [raw] });
    canned('/api/notifications/channel-tag-counts', [{ channelId: C, count: 2 }, { channelId: X, count: 0 }]);
    canned('/api/notifications/unread-count', { unreadCount: 1 });
    const center = await notificationApi.getCenter();
    expect(center.unreadCount).toBe(1);
    expect(center.channelTagCounts).toEqual({ [C]: 2 });
    expect(center.notifications).toMatchObject([{ id: X, type: 'channelTag', rawType: 'user_tagged', actorId: U, preview: 'b' }]);
  });

  it('fails the centre as a whole when one of its requests fails', async () => {
    canned('/api/notifications', []);
    canned('/api/notifications/unread-count', { unreadCount: 1 });
    service.control.failNext({ method: 'GET', path: '/api/notifications/channel-tag-counts', status: 500 });
    await expect(notificationApi.getCenter()).rejects.toMatchObject({ response: { status: 500 } });
  });
});
