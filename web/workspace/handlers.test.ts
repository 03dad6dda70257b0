// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { makeChannel, makeConversation, makeMember, makeNotification, makeServer } from '../core/test/storeFactories';
import {
  useChannelMessageStore,
  useConversationStore,
  useFriendsStore,
  useNotificationStore,
  useServerStore,
  useVoiceStore,
  useWorkspaceStore,
} from '../core/stores';
import { clearStoredSession } from '../core/session';
import { goHome, openDirectMessage } from './friendsNavigation';
import { joinInvite } from './inviteJoin';
import { preloadInvitableMembers } from './memberPreload';
import { openNotification } from './notificationOpening';
import { createGroup, inviteToServer, loadMoreMembers, updateBlockedUser } from './peopleActions';
import { leaveVoice, openChannel, openServer, resumeVoice } from './serverNavigation';
import { apiError, bindVoiceSpies, fakeApi, fakeHub, resetFakeApi, resetStores, toastsShown, type VoiceSpies } from './workspaceTestKit';

vi.mock('../core/api', async (importOriginal) => ({
  ...(await importOriginal<typeof import('../core/api')>()),
  ...(await import('./fakeWorkspaceApi')).fakeApi,
}));
vi.mock('../chat/realtime', async () => (await import('./fakeWorkspaceApi')).fakeHub);

const lounge = makeServer({ id: 'lounge', name: 'Lounge', currentUserPermissions: ['CreateInvites'] });
const hall = makeServer({ id: 'hall', name: 'Hall' });
const general = makeChannel({ id: 'general', serverId: 'lounge', name: 'general' });
const random = makeChannel({ id: 'random', serverId: 'lounge', name: 'random', position: 1 });
const lobby = makeChannel({ id: 'lobby', serverId: 'lounge', name: 'Lobby', type: 'voice', position: 2, effectivePermissions: ['ViewChannel', 'Connect', 'Speak'] });
const homework = makeChannel({ id: 'homework', serverId: 'hall', name: 'homework' });
const bob = makeMember({ userId: 'bob', displayName: 'Bob' });
const carol = makeMember({ userId: 'carol', displayName: 'Carol' });

const world = () =>
  resetFakeApi({
    servers: [lounge, hall],
    channels: { lounge: [general, random, lobby], hall: [homework] },
    members: { lounge: [bob], hall: [bob, carol] },
  });

let voice: VoiceSpies;
let unbind: () => void;

beforeEach(() => {
  resetStores();
  world();
  useServerStore.getState().setServers([lounge, hall]);
  ({ voice, unbind } = bindVoiceSpies());
  fakeHub.joinServer.mockClear();
  vi.spyOn(console, 'warn').mockImplementation(() => {});
});

afterEach(() => {
  unbind();
  vi.restoreAllMocks();
});

const active = () => {
  const { activeServerId, activeChannelId, activeTextChannelId } = useServerStore.getState();
  return { server: activeServerId, channel: activeChannelId, text: activeTextChannelId, workspace: useWorkspaceStore.getState().activeWorkspace };
};

describe('opening servers and channels', () => {
  it('opens a server on its first text channel and joins its hub group', async () => {
    await openServer('lounge');
    expect(active()).toEqual({ server: 'lounge', channel: 'general', text: 'general', workspace: 'server' });
    expect(fakeHub.joinServer).toHaveBeenCalledWith('lounge', { session: expect.any(Number) });
  });

  it('keeps the choice of a server opened while an earlier one still loaded', async () => {
    let release: () => void = () => {};
    fakeApi.serverApi.getChannels.mockImplementationOnce(
      (id) => new Promise((resolve) => (release = () => resolve(id === 'lounge' ? [general, random, lobby] : []))),
    );
    const first = openServer('lounge');
    await openServer('hall');
    release();
    await first;
    expect(active()).toMatchObject({ server: 'hall', channel: 'homework', text: 'homework' });
  });

  it('joins a voice channel without leaving the text channel shown; a text channel counts as read', async () => {
    await openServer('lounge');
    useNotificationStore.getState().applyCenterSnapshot({
      notifications: [makeNotification({ id: 'n1', channelId: 'random', serverId: 'lounge' })],
      channelTagCounts: { random: 1 },
      unreadCount: 1,
    });
    openChannel(lobby);
    expect(active()).toMatchObject({ channel: 'lobby', text: 'general' });
    expect(voice.joinVoiceChannel).toHaveBeenCalledWith('lobby');

    openChannel(random);
    expect(active()).toMatchObject({ channel: 'random', text: 'random' });
    expect(useNotificationStore.getState().unreadCount).toBe(0);
    expect(fakeApi.notificationApi.markChannelAsRead).toHaveBeenCalledWith('random');
  });

  it('shows a voice channel that refuses connecting without joining it', async () => {
    await openServer('lounge');
    openChannel({ ...lobby, effectivePermissions: ['ViewChannel'] });
    expect(active()).toMatchObject({ channel: 'lobby', text: 'general' });
    expect(voice.joinVoiceChannel).not.toHaveBeenCalled();
  });

  it('goes back to the text channel when leaving voice', async () => {
    await openServer('lounge');
    openChannel(random);
    openChannel(lobby);
    await leaveVoice();
    expect(active()).toMatchObject({ channel: 'random', text: 'random' });
    expect(voice.leaveVoiceChannel).toHaveBeenCalledOnce();
  });
});

describe('resuming voice after a reload', () => {
  it.each([
    {
      name: 'a conversation call that is listed',
      entry: { scope: 'conversation', roomId: 'dm-1', serverId: null },
      outcome: 'resumed',
      expected: { workspace: 'friends', conversation: 'dm-1', joinedCall: 'dm-1', joinedChannel: null, server: null },
    },
    {
      name: 'a conversation that is gone',
      entry: { scope: 'conversation', roomId: 'dm-gone', serverId: null },
      outcome: 'none',
      expected: { workspace: 'server', conversation: null, joinedCall: null, joinedChannel: null, server: null },
    },
    {
      name: 'a voice channel that still exists',
      entry: { scope: 'channel', roomId: 'lobby', serverId: 'lounge' },
      outcome: 'resumed',
      expected: { workspace: 'server', conversation: null, joinedCall: null, joinedChannel: 'lobby', server: 'lounge' },
    },
    {
      name: 'a deleted voice channel (its server opens only)',
      entry: { scope: 'channel', roomId: 'deleted', serverId: 'lounge' },
      outcome: 'serverOpened',
      expected: { workspace: 'server', conversation: null, joinedCall: null, joinedChannel: null, server: 'lounge' },
    },
    {
      name: 'a server the user is no longer in',
      entry: { scope: 'channel', roomId: 'lobby', serverId: 'left' },
      outcome: 'none',
      expected: { workspace: 'server', conversation: null, joinedCall: null, joinedChannel: null, server: null },
    },
    { name: 'no entry', entry: null, outcome: 'none', expected: { workspace: 'server', conversation: null, joinedCall: null, joinedChannel: null, server: null } },
  ] as const)('$name', async ({ entry, outcome, expected }) => {
    useConversationStore.getState().setConversationSummaries([makeConversation({ id: 'dm-1' }), makeConversation({ id: 'dm-2' })]);
    voice.readVoiceResume.mockReturnValue(entry ? { ...entry } : null);
    await expect(resumeVoice()).resolves.toBe(outcome);
    expect({
      workspace: useWorkspaceStore.getState().activeWorkspace,
      conversation: useWorkspaceStore.getState().selectedConversationId,
      joinedCall: voice.joinConversationVoice.mock.calls[0]?.[0] ?? null,
      joinedChannel: voice.joinVoiceChannel.mock.calls[0]?.[0] ?? null,
      server: useServerStore.getState().activeServerId,
    }).toEqual(expected);
  });
});

describe('going home and direct messages', () => {
  const friend = { userId: 'bob', username: 'bob', displayName: 'Bob', avatarUrl: null, status: 'online' as const, directConversationId: 'dm-bob', friendsSince: null };

  it('goes home on the newest conversation, keeping a choice already made', () => {
    useConversationStore.getState().setConversationSummaries([
      makeConversation({ id: 'old', updatedAt: '2026-01-01T00:00:00.000Z' }),
      makeConversation({ id: 'new', lastMessageAt: '2026-01-03T00:00:00.000Z' }),
    ]);
    useVoiceStore.getState().setActiveScreenShare('someone');
    goHome();
    expect(useWorkspaceStore.getState()).toMatchObject({ activeWorkspace: 'friends', selectedConversationId: 'new' });
    expect(useVoiceStore.getState().activeScreenShareUserId).toBeNull();

    useWorkspaceStore.getState().setSelectedConversationId('old');
    useWorkspaceStore.getState().setActiveWorkspace('server');
    goHome();
    expect(useWorkspaceStore.getState().selectedConversationId).toBe('old');
  });

  it.each([
    ['a friend: the direct conversation of the friend entry', { ...bob, directConversationId: undefined }, { conversation: 'dm-bob', draft: null }],
    ['someone with a conversation', { ...carol, directConversationId: 'dm-carol' }, { conversation: 'dm-carol', draft: null }],
    ['someone without one: a draft contact', { ...carol }, { conversation: null, draft: { userId: 'carol', isFriend: false, sharedServerLabel: 'Hall' } }],
  ])('opens %s', (_name, person, expected) => {
    useFriendsStore.getState().applyOverview({ ...resetFakeApi().overview, friends: [friend] });
    useServerStore.getState().setMembers('hall', [bob, carol]);
    openDirectMessage(person);
    const { selectedConversationId, selectedDirectContact, activeWorkspace } = useWorkspaceStore.getState();
    expect(activeWorkspace).toBe('friends');
    expect(selectedConversationId).toBe(expected.conversation);
    if (expected.draft) expect(selectedDirectContact).toMatchObject(expected.draft);
    else expect(selectedDirectContact).toBeNull();
  });
});

describe('inviting someone to a server', () => {
  it('sends nothing to someone who is a member already', async () => {
    await inviteToServer(carol, hall);
    expect(fakeApi.serverApi.getMembers).toHaveBeenCalledWith('hall');
    expect(fakeApi.serverApi.sendDirectInvite).not.toHaveBeenCalled();
    expect(toastsShown()).toEqual([{ type: 'info', message: 'Carol is already in Hall' }]);
  });

  it('sends the invite, opens its conversation and says so', async () => {
    resetFakeApi({ ...world(), conversations: [makeConversation({ id: 'dm-new', members: [] })] });
    await inviteToServer(carol, lounge);
    expect(fakeApi.serverApi.sendDirectInvite).toHaveBeenCalledWith('lounge', { targetUserId: 'carol' });
    expect(useWorkspaceStore.getState()).toMatchObject({ activeWorkspace: 'friends', selectedConversationId: 'dm-new' });
    expect(useConversationStore.getState().summaries['dm-new']).toBeDefined();
    expect(toastsShown()).toEqual([{ type: 'success', message: 'Lounge invite was sent to Carol' }]);
  });

  it.each([
    ['the member list', () => fakeApi.serverApi.getMembers.mockRejectedValueOnce(apiError(500)), 'The server invite could not be sent.'],
    ['the invite', () => fakeApi.serverApi.sendDirectInvite.mockRejectedValueOnce(apiError(403, 'invites.direct_message_blocked')), 'The invite could not be sent because direct messages between you are blocked.'],
  ])('passes a failure of %s on after its toast', async (_name, fail, text) => {
    fail();
    await expect(inviteToServer(carol, lounge)).rejects.toBeDefined();
    expect(toastsShown()).toEqual([{ type: 'error', message: text }]);
    expect(useWorkspaceStore.getState().activeWorkspace).toBe('server');
  });
});

describe('blocking', () => {
  it.each([
    [true, 'blockUser', { type: 'success', message: 'Bob blocked' }],
    [false, 'unblockUser', { type: 'success', message: 'Bob unblocked' }],
  ] as const)('block=%s calls %s, reloads the overview and says so', async (block, operation, toastShown) => {
    await updateBlockedUser(bob, block);
    expect(fakeApi.friendsApi[operation]).toHaveBeenCalledWith('bob');
    expect(fakeApi.friendsApi.getOverview).toHaveBeenCalledOnce();
    expect(toastsShown()).toEqual([toastShown]);
  });

  it.each([
    [true, 'blockUser', 'The user could not be blocked.'],
    [false, 'unblockUser', 'The user block could not be removed.'],
  ] as const)('block=%s passes a failure on after its toast', async (block, operation, text) => {
    fakeApi.friendsApi[operation].mockRejectedValueOnce(apiError(500));
    await expect(updateBlockedUser(bob, block)).rejects.toBeDefined();
    expect(toastsShown()).toEqual([{ type: 'error', message: text }]);
  });

  it('keeps the friends shown when the reload after an action fails', async () => {
    useFriendsStore.getState().applyOverview({ ...resetFakeApi().overview, friends: [{ ...bob, directConversationId: null, friendsSince: null }] });
    fakeApi.friendsApi.getOverview.mockRejectedValueOnce(apiError(503));
    await updateBlockedUser(carol, true);
    expect(useFriendsStore.getState().friends.map((friend) => friend.userId)).toEqual(['bob']);
  });
});

describe('loading more members', () => {
  beforeEach(() => {
    useServerStore.getState().setActiveServer('lounge');
    useServerStore.getState().setMemberDirectoryPage('lounge', { members: [bob], nextCursor: 'page-2' });
  });

  it('appends the next page', async () => {
    fakeApi.serverApi.getMemberDirectoryPage.mockResolvedValueOnce({ members: [carol], nextCursor: null });
    await loadMoreMembers();
    expect(fakeApi.serverApi.getMemberDirectoryPage).toHaveBeenCalledWith('lounge', 'page-2');
    expect(useServerStore.getState().memberDirectory.lounge?.map((member) => member.userId)).toEqual(['bob', 'carol']);
    expect(useServerStore.getState().memberDirectoryState.lounge).toEqual({ nextCursor: null, loading: false });
  });

  it('clears the loading mark and says so when the page fails', async () => {
    fakeApi.serverApi.getMemberDirectoryPage.mockRejectedValueOnce(apiError(500));
    await loadMoreMembers();
    expect(useServerStore.getState().memberDirectoryState.lounge).toEqual({ nextCursor: 'page-2', loading: false });
    expect(toastsShown()).toEqual([{ type: 'error', message: 'The member directory could not be loaded.' }]);
  });

  it.each([
    ['the end was reached', () => useServerStore.getState().setMemberDirectoryPage('lounge', { members: [], nextCursor: null })],
    ['a page is loading', () => useServerStore.getState().setMemberDirectoryLoading('lounge', true)],
  ])('asks for nothing while %s', async (_name, arrange) => {
    arrange();
    await loadMoreMembers();
    expect(fakeApi.serverApi.getMemberDirectoryPage).not.toHaveBeenCalled();
  });
});

describe('joining by invite', () => {
  it('adds the joined server, opens it and says so', async () => {
    const joined = makeServer({ id: 'new-server', name: 'New' });
    resetFakeApi({ ...world(), servers: [lounge, hall, joined], channels: { 'new-server': [makeChannel({ id: 'hello', serverId: 'new-server' })] } });
    fakeApi.inviteApi.join.mockResolvedValueOnce(joined);
    await joinInvite('code');
    expect(useServerStore.getState().servers.map((server) => server.id)).toEqual(['lounge', 'hall', 'new-server']);
    expect(active()).toMatchObject({ server: 'new-server', channel: 'hello' });
    expect(toastsShown()).toEqual([{ type: 'success', message: 'Invite accepted' }]);
  });

  it('opens the server of an invite the user is already in', async () => {
    resetFakeApi({ ...world(), invites: { code: { serverId: 'hall', serverName: 'Hall', serverIconUrl: null, memberCount: 2, expiresAt: null, maxUses: null, useCount: 0 } } });
    fakeApi.inviteApi.join.mockRejectedValueOnce(apiError(409, 'invites.already_member'));
    await joinInvite('code');
    expect(active()).toMatchObject({ server: 'hall', channel: 'homework' });
    expect(fakeApi.serverApi.getServer).toHaveBeenCalledWith('hall');
    expect(toastsShown()).toEqual([{ type: 'info', message: 'You were already in this server, so it opened directly' }]);
  });

  it('does nothing more when the user signed out while the join was out', async () => {
    let answer!: (server: ReturnType<typeof makeServer>) => void;
    fakeApi.inviteApi.join.mockReturnValueOnce(new Promise((resolve) => (answer = resolve)));
    const joining = joinInvite('code');
    clearStoredSession();
    answer(makeServer({ id: 'new-server', name: 'New' }));
    await joining;
    expect(useServerStore.getState().servers.map((server) => server.id)).toEqual(['lounge', 'hall']);
    expect(fakeHub.joinServer).not.toHaveBeenCalled();
    expect(toastsShown()).toEqual([]);
  });

  it.each([
    ['already a member, but the invite look-up fails', apiError(409, 'invites.already_member'), true, 'The invite link could not be opened'],
    ['an expired invite', apiError(410, 'invites.expired'), false, 'This invite has expired.'],
    ['an error without a code', apiError(500), false, 'The invite link could not be opened'],
  ])('rejects %s after its toast', async (_name, failure, lookUpFails, text) => {
    fakeApi.inviteApi.join.mockRejectedValueOnce(failure);
    if (lookUpFails) fakeApi.inviteApi.get.mockRejectedValueOnce(apiError(404, 'invites.not_found'));
    await expect(joinInvite('code')).rejects.toBe(failure);
    expect(toastsShown()).toEqual([{ type: 'error', message: text }]);
    expect(active().server).toBeNull();
  });
});

describe('opening a notification', () => {
  beforeEach(() => {
    useConversationStore.getState().setConversationSummaries([
      makeConversation({ id: 'newest', lastMessageAt: '2026-01-05T00:00:00.000Z' }),
      makeConversation({ id: 'older', lastMessageAt: '2026-01-01T00:00:00.000Z' }),
    ]);
    resetFakeApi({ ...world(), conversations: [makeConversation({ id: 'older' }), makeConversation({ id: 'unlisted' })] });
  });

  it.each([
    ['a conversation that is not the newest', 'older'],
    ['a conversation not listed yet', 'unlisted'],
  ])('chooses %s in the friends workspace', async (_name, conversationId) => {
    useWorkspaceStore.getState().setSelectedDirectContact({ userId: 'x' } as never);
    await openNotification(makeNotification({ conversationId, serverId: null, channelId: null }));
    expect(useWorkspaceStore.getState()).toMatchObject({ activeWorkspace: 'friends', selectedConversationId: conversationId, selectedDirectContact: null });
    expect(useConversationStore.getState().summaries[conversationId]).toBeDefined();
  });

  it.each([
    {
      name: 'a message in a channel: the channel opens and the jump is queued',
      notification: { serverId: 'lounge', channelId: 'random', messageId: 'm1' },
      expected: { server: 'lounge', channel: 'random', jump: { serverId: 'lounge', channelId: 'random', messageId: 'm1', source: 'notification' } },
    },
    {
      name: 'a channel that is gone: the first text channel opens, with no jump',
      notification: { serverId: 'lounge', channelId: 'deleted', messageId: 'm1' },
      expected: { server: 'lounge', channel: 'general', jump: null },
    },
    {
      name: 'another server, from the friends workspace',
      notification: { serverId: 'hall', channelId: 'homework', messageId: null },
      expected: { server: 'hall', channel: 'homework', jump: null },
    },
    {
      name: 'a server the user is not in: nothing',
      notification: { serverId: 'elsewhere', channelId: 'x', messageId: 'm1' },
      expected: { server: null, channel: null, jump: null },
    },
  ])('$name', async ({ notification, expected }) => {
    useWorkspaceStore.getState().setActiveWorkspace('friends');
    await openNotification(makeNotification({ ...notification, conversationId: null }));
    const { activeServerId, activeChannelId } = useServerStore.getState();
    expect({ server: activeServerId, channel: activeChannelId, jump: useChannelMessageStore.getState().pendingJumpTarget }).toEqual(expected);
  });

  // The centre once stopped here, while a click on the desktop notification opened it: both take one path now.
  it('a server joined elsewhere since the list was loaded: the list is reloaded and the server opens', async () => {
    useServerStore.getState().setServers([lounge]);
    useWorkspaceStore.getState().setActiveWorkspace('friends');
    await openNotification(makeNotification({ serverId: 'hall', channelId: 'homework', messageId: 'm2', conversationId: null }));
    expect(useServerStore.getState().servers.map((server) => server.id)).toEqual(['lounge', 'hall']);
    expect(active()).toEqual({ server: 'hall', channel: 'homework', text: 'homework', workspace: 'server' });
    expect(useChannelMessageStore.getState().pendingJumpTarget).toEqual({ serverId: 'hall', channelId: 'homework', messageId: 'm2', source: 'notification' });
  });
});

describe('creating a group', () => {
  it('stores and opens the new group and says so', async () => {
    await expect(createGroup({ userIds: ['bob', 'carol'], name: '  Trip  ' })).resolves.toBe(true);
    expect(fakeApi.conversationApi.createGroupConversation).toHaveBeenCalledWith({ memberUserIds: ['bob', 'carol'], name: 'Trip' });
    expect(useWorkspaceStore.getState()).toMatchObject({ activeWorkspace: 'friends', selectedConversationId: 'group-new' });
    expect(toastsShown()).toEqual([{ type: 'success', message: 'Group created' }]);
  });

  it('leaves the name out when empty, and reports a failure', async () => {
    fakeApi.conversationApi.createGroupConversation.mockRejectedValueOnce(apiError(500));
    await expect(createGroup({ userIds: ['bob'], name: ' ' })).resolves.toBe(false);
    expect(fakeApi.conversationApi.createGroupConversation).toHaveBeenCalledWith({ memberUserIds: ['bob'] });
    expect(toastsShown()).toEqual([{ type: 'error', message: 'The group could not be created.' }]);
  });
});

describe('member preload', () => {
  it('loads the members of servers with CreateInvites once, ignoring failures', async () => {
    const pending = new Set<string>();
    const blocked = makeServer({ id: 'blocked', currentUserPermissions: ['CreateInvites'] });
    fakeApi.serverApi.getMembers.mockImplementation(async (id) => {
      if (id === 'blocked') throw apiError(500);
      return [bob];
    });
    preloadInvitableMembers([lounge, hall, blocked], pending, () => true);
    preloadInvitableMembers([lounge, hall, blocked], pending, () => true);
    await vi.waitFor(() => expect(pending.size).toBe(0));
    expect(fakeApi.serverApi.getMembers.mock.calls.map(([id]) => id)).toEqual(['lounge', 'blocked']);
    expect(Object.keys(useServerStore.getState().members)).toEqual(['lounge']);
  });
});
