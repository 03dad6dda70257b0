import { act, render, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { Channel, Server } from '../core/records';
import { messageApi } from '../core/api';
import {
  startFirstRequests,
  takeFirstChannelPage,
  useConversationStore,
  useFriendsStore,
  useNotificationStore,
  useServerStore,
  useVoiceStore,
  useWorkspaceStore,
} from '../core/stores';
import { makeChannel, makeConversation, makeMember, makeNotification, makeServer } from '../core/test/storeFactories';
import { WorkspacePage } from './WorkspacePage';
import {
  apiError,
  bindVoiceSpies,
  fakeApi,
  fakeHub,
  panelProps,
  propsOf,
  resetFakeApi,
  resetStores,
  toastsShown,
  type FakeWorld,
  type VoiceSpies,
} from './workspaceTestKit';

vi.mock('../core/api', async (importOriginal) => ({
  ...(await importOriginal<typeof import('../core/api')>()),
  ...(await import('./fakeWorkspaceApi')).fakeApi,
}));
vi.mock('../chat/realtime', async () => (await import('./fakeWorkspaceApi')).fakeHub);

// The panels of the other screens are probes: these tests check what the page hands them.
const { probed } = vi.hoisted(() => ({
  probed: (name: string) => async () => ({ [name]: (await import('./panelProbe')).probe(name) }),
}));
vi.mock('../admin/dock/ServerDock', probed('ServerDock'));
vi.mock('../admin/sidebar/ChannelSidebar', probed('ChannelSidebar'));
vi.mock('../admin/create/EmptyServerShell', probed('EmptyServerShell'));
vi.mock('../chat/notifications/NotificationLauncher', probed('NotificationLauncher'));
vi.mock('../chat/panel/ChatPanel', probed('ChatPanel'));
vi.mock('../members/panel/MembersPanel', probed('MembersPanel'));
vi.mock('../social/ConversationInbox', probed('ConversationInbox'));
vi.mock('../social/ConversationMemberPicker', probed('ConversationMemberPicker'));
vi.mock('../social/ConversationPanel', probed('ConversationPanel'));
vi.mock('../social/FriendsPanel', probed('FriendsPanel'));
vi.mock('../social/MemberPopout', probed('MemberPopout'));
vi.mock('../social/UserProfileModal', probed('UserProfileModal'));
vi.mock('../voice/ProfileCard', probed('ProfileCard'));
vi.mock('../voice/ScreenShareModal', probed('ScreenShareModal'));
vi.mock('../voice/ScreenShareView', probed('ScreenShareView'));
vi.mock('../voice/VoiceStage', probed('VoiceStage'));

const lounge = makeServer({ id: 'lounge', name: 'Lounge', currentUserPermissions: ['CreateInvites'] });
const hall = makeServer({ id: 'hall', name: 'Hall' });
const general = makeChannel({ id: 'general', serverId: 'lounge', name: 'general', topic: null });
const random = makeChannel({ id: 'random', serverId: 'lounge', name: 'random', topic: 'Anything goes', position: 1 });
const lobby = makeChannel({ id: 'lobby', serverId: 'lounge', name: 'Lobby', type: 'voice', position: 2, effectivePermissions: ['ViewChannel', 'Connect', 'Speak'] });
const bob = makeMember({ userId: 'bob', displayName: 'Bob' });

function demoWorld(overrides: Partial<FakeWorld> = {}): FakeWorld {
  return resetFakeApi({
    servers: [lounge, hall],
    channels: { lounge: [general, random, lobby], hall: [makeChannel({ id: 'homework', serverId: 'hall' })] },
    members: { lounge: [bob, makeMember({ userId: 'me' })] },
    conversations: [
      makeConversation({ id: 'older', lastMessageAt: '2026-01-01T00:00:00.000Z' }),
      makeConversation({ id: 'newest', lastMessageAt: '2026-01-04T00:00:00.000Z' }),
    ],
    overview: { friends: [{ ...bob, directConversationId: 'older', friendsSince: null }], incomingRequests: [], outgoingRequests: [], blockedUsers: [], blockedByUsers: [] },
    center: { notifications: [makeNotification({ id: 'n1' })], channelTagCounts: { general: 2 }, unreadCount: 1 },
    ...overrides,
  });
}

let voice: VoiceSpies;
let unbind: () => void;

beforeEach(() => {
  resetStores();
  panelProps.clear();
  ({ voice, unbind } = bindVoiceSpies());
  for (const spy of [fakeHub.startSignalR, fakeHub.stopSignalR, fakeHub.joinServer]) spy.mockClear();
  vi.spyOn(console, 'warn').mockImplementation(() => {});
});

afterEach(() => {
  unbind();
  vi.restoreAllMocks();
});

async function renderLoaded() {
  const view = render(<WorkspacePage />);
  await waitFor(() => expect(document.querySelector('.workspace-grid')).not.toBeNull());
  return view;
}

const shown = (name: string) => screen.queryByTestId(name) !== null;

describe('the start sequence', () => {
  it('shows the loading card, then loads everything, starts the hub and opens the first server', async () => {
    demoWorld();
    fakeApi.conversationApi.getVoiceParticipants.mockImplementation(async (id) => (id === 'newest' ? [{ userId: 'bob', displayName: 'Bob', avatarUrl: null }] : []));
    render(<WorkspacePage />);
    expect(screen.getByText('Preparing the control layer')).toBeInTheDocument();
    expect(screen.getByText('Synchronizing data flow')).toHaveClass('loading-status');

    await waitFor(() => expect(shown('ChannelSidebar')).toBe(true));
    expect(fakeHub.startSignalR).toHaveBeenCalledOnce();
    expect(useServerStore.getState()).toMatchObject({ activeServerId: 'lounge', activeChannelId: 'general', activeTextChannelId: 'general' });
    expect(useNotificationStore.getState()).toMatchObject({ unreadCount: 1, hydrated: true });
    expect(useFriendsStore.getState().friends.map((friend) => friend.userId)).toEqual(['bob']);
    expect(Object.keys(useConversationStore.getState().summaries).sort()).toEqual(['newest', 'older']);
    await waitFor(() => expect(useVoiceStore.getState().conversationParticipants.newest).toHaveLength(1));
    expect(useVoiceStore.getState().conversationParticipants.older).toEqual([]);

    // The chat of the first text channel; its own topic is the only one it shows.
    expect(propsOf('ChatPanel')).toMatchObject({ channel: general, memberCount: 2 });
    expect(propsOf('ChatPanel')).not.toHaveProperty('focusText');
    expect(propsOf('MembersPanel')).toMatchObject({ server: lounge, hasMoreMembers: false, isLoadingMoreMembers: false });
  });

  it.each<[string, () => void, () => void]>([
    [
      'the notification centre falls back to the empty centre',
      () => fakeApi.notificationApi.getCenter.mockRejectedValueOnce(apiError(500)),
      () => expect(useNotificationStore.getState()).toMatchObject({ notifications: [], unreadCount: 0, hydrated: true }),
    ],
    [
      'the friends overview falls back to the empty overview',
      () => fakeApi.friendsApi.getOverview.mockRejectedValueOnce(apiError(500)),
      () => expect(useFriendsStore.getState()).toMatchObject({ friends: [], overviewLoaded: true, overviewLoading: false }),
    ],
    [
      'the conversations fall back to an empty list',
      () => fakeApi.conversationApi.getAll.mockRejectedValueOnce(apiError(500)),
      () => expect(useConversationStore.getState().summaries).toEqual({}),
    ],
    [
      'opening the first server shows a toast and still ends the loading',
      () => fakeApi.serverApi.getRoles.mockRejectedValueOnce(apiError(500)),
      () => expect(toastsShown()).toEqual([{ type: 'error', message: 'The server could not be opened.' }]),
    ],
  ])('when a request fails, %s', async (_name, fail, check) => {
    demoWorld();
    fail();
    await renderLoaded();
    check();
    expect(fakeHub.startSignalR).toHaveBeenCalledOnce();
    expect(useServerStore.getState().servers).toHaveLength(2);
  });

  it('still starts the hub when the server list fails, and offers a retry that opens the first server', async () => {
    demoWorld();
    fakeApi.serverApi.getAll.mockRejectedValueOnce(apiError(503)).mockRejectedValueOnce(apiError(503));
    await renderLoaded();
    expect(fakeHub.startSignalR).toHaveBeenCalledOnce();
    expect(screen.getByRole('alert')).toHaveTextContent('Your servers could not be loaded');
    expect(shown('EmptyServerShell')).toBe(false);
    expect(toastsShown()).toEqual([]);

    const user = userEvent.setup();
    await user.click(screen.getByRole('button', { name: 'Retry' }));
    await waitFor(() => expect(screen.getByRole('button', { name: 'Retry' })).toBeEnabled());
    expect(screen.getByRole('alert')).toBeInTheDocument();

    await user.click(screen.getByRole('button', { name: 'Retry' }));
    await waitFor(() => expect(shown('ChannelSidebar')).toBe(true));
    expect(screen.queryByRole('alert')).toBeNull();
    expect(useServerStore.getState().activeServerId).toBe('lounge');
  });

  it('with no servers and no voice to resume, shows both placeholders and the empty server shell', async () => {
    demoWorld({ servers: [] });
    await renderLoaded();
    expect(useWorkspaceStore.getState().activeWorkspace).toBe('server');
    expect(screen.getByText('Standing by')).toBeInTheDocument();
    expect(document.querySelector('.member-placeholder-mark')?.textContent).toHaveLength(2);
    expect(screen.getByText('Channel area is waiting')).toBeInTheDocument();
    expect(shown('EmptyServerShell')).toBe(true);
    expect(document.querySelector('.center-empty-panel.abyss-panel')).not.toBeNull();
    expect(shown('NotificationLauncher') && shown('ServerDock') && shown('ProfileCard')).toBe(true);
  });

  it('resumes a conversation call instead of opening the first server, and drops that server\'s early page', async () => {
    const readable = { ...general, effectivePermissions: ['ViewChannel', 'ReadMessageHistory'] } as Channel;
    demoWorld({ channels: { lounge: [readable, random, lobby] } });
    const early = vi.spyOn(messageApi, 'getMessages').mockResolvedValue({ messages: [], hasMore: false, oldestId: null });
    voice.readVoiceResume.mockReturnValue({ scope: 'conversation', roomId: 'older', serverId: null });
    startFirstRequests();
    await renderLoaded();
    expect(voice.joinConversationVoice).toHaveBeenCalledWith('older');
    expect(useWorkspaceStore.getState()).toMatchObject({ activeWorkspace: 'friends', selectedConversationId: 'older' });
    expect(useServerStore.getState().activeServerId).toBeNull();
    expect(shown('ConversationInbox') && shown('ConversationPanel') && shown('FriendsPanel')).toBe(true);
    // Asked for with the first server's structure, it would be a stale page when #general opens later.
    expect(early).toHaveBeenCalledWith('general');
    expect(takeFirstChannelPage('general')).toBeUndefined();
  });

  it('writes nothing and starts no hub when the page goes away before the answers', async () => {
    const world = demoWorld();
    // Every start request waits until the page is gone.
    let release: () => void = () => {};
    const gate = new Promise<void>((resolve) => (release = resolve));
    const later = <T,>(value: T) => gate.then(() => value);
    fakeApi.serverApi.getAll.mockReturnValueOnce(later([lounge, hall]));
    fakeApi.friendsApi.getOverview.mockReturnValueOnce(later(world.overview));
    fakeApi.conversationApi.getAll.mockReturnValueOnce(later([makeConversation({ id: 'late' })]));
    fakeApi.notificationApi.getCenter.mockReturnValueOnce(later(world.center));
    const view = render(<WorkspacePage />);
    await waitFor(() => expect(fakeApi.conversationApi.getAll).toHaveBeenCalled());
    view.unmount();
    await act(async () => release());
    expect(useServerStore.getState().servers).toEqual([]);
    expect(useFriendsStore.getState().overviewLoaded).toBe(false);
    expect(useConversationStore.getState().summaries).toEqual({});
    expect(fakeHub.startSignalR).not.toHaveBeenCalled();
    expect(fakeHub.stopSignalR).toHaveBeenCalledOnce();
  });

  it('resets the notification store and stops the hub when it unmounts', async () => {
    demoWorld();
    const view = await renderLoaded();
    expect(useNotificationStore.getState().hydrated).toBe(true);
    view.unmount();
    expect(useNotificationStore.getState()).toMatchObject({ notifications: [], unreadCount: 0, hydrated: false });
    expect(fakeHub.stopSignalR).toHaveBeenCalledOnce();
  });
});

describe('what the page hands the panels', () => {
  it('pages the member directory and keeps the directory state', async () => {
    demoWorld();
    fakeApi.serverApi.getMemberDirectoryPage
      .mockResolvedValueOnce({ members: [bob], nextCursor: 'next' })
      .mockResolvedValueOnce({ members: [makeMember({ userId: 'carol' })], nextCursor: null });
    await renderLoaded();
    expect(propsOf('MembersPanel')).toMatchObject({ hasMoreMembers: true, members: [bob] });
    act(() => propsOf<{ onLoadMoreMembers: () => void }>('MembersPanel').onLoadMoreMembers());
    await waitFor(() => expect(propsOf('MembersPanel')).toMatchObject({ hasMoreMembers: false }));
    expect(propsOf<{ members: unknown[] }>('MembersPanel').members).toHaveLength(2);
  });

  it('goes home with the conversations newest first, and back to the server', async () => {
    demoWorld();
    await renderLoaded();
    act(() => propsOf<{ onSelectHome: () => void }>('ServerDock').onSelectHome());
    expect(propsOf('ServerDock').activeWorkspace).toBe('friends');
    const inbox = propsOf<{ conversations: Array<{ id: string }>; selectedConversationId: string }>('ConversationInbox');
    expect(inbox.conversations.map((conversation) => conversation.id)).toEqual(['newest', 'older']);
    expect(inbox.selectedConversationId).toBe('newest');
    expect(propsOf('ConversationPanel')).toMatchObject({ selectedConversationId: 'newest', currentUser: { id: 'me' } });

    act(() => propsOf<{ onSelectConversation: (id: string) => void }>('ConversationInbox').onSelectConversation('older'));
    // A direct conversation's other member is the selected contact: here the friend Bob.
    useConversationStore.getState().upsertConversationSummary(
      makeConversation({ id: 'older', members: [{ userId: 'bob', username: 'bob', displayName: 'Bob', avatarUrl: null, status: 'online', isOwner: false }] }),
    );
    await waitFor(() => expect(propsOf('FriendsPanel')).toMatchObject({ selectedContact: { userId: 'bob', isFriend: true } }));

    await act(async () => propsOf<{ onSelectServer: (server: Server) => void }>('ServerDock').onSelectServer(hall));
    await waitFor(() => expect(useServerStore.getState().activeChannelId).toBe('homework'));
    expect(shown('ChannelSidebar')).toBe(true);
  });

  it('shows the voice stage, the shared screen and the stage again, and leaves voice back to the text channel', async () => {
    demoWorld();
    await renderLoaded();
    const select = (channel: Channel) => act(() => propsOf<{ onSelectChannel: (channel: Channel) => void }>('ChannelSidebar').onSelectChannel(channel));
    select(random);
    select(lobby);
    expect(voice.joinVoiceChannel).toHaveBeenCalledWith('lobby');
    act(() => useVoiceStore.getState().setActiveChannel('lobby'));
    expect(shown('VoiceStage')).toBe(true);

    const share = { userId: 'bob', displayName: 'Bob', label: 'Screen', surfaceLabel: 'Screen', isLocal: false, videoTrack: null, audioTrack: null };
    act(() => {
      useVoiceStore.getState().setScreenShares([share]);
      useVoiceStore.getState().setActiveScreenShare('bob');
    });
    expect(propsOf('ScreenShareView')).toMatchObject({ channel: lobby, share });
    act(() => propsOf<{ onCloseView: () => void }>('ScreenShareView').onCloseView());
    expect(shown('VoiceStage')).toBe(true);

    await act(async () => propsOf<{ onLeaveChannel: () => void }>('VoiceStage').onLeaveChannel());
    expect(voice.leaveVoiceChannel).toHaveBeenCalledOnce();
    expect(propsOf('ChatPanel')).toMatchObject({ channel: random });
  });

  it('opens the group dialog, keeps it open when creating fails, and closes it on success', async () => {
    demoWorld();
    await renderLoaded();
    act(() => propsOf<{ onSelectHome: () => void }>('ServerDock').onSelectHome());
    act(() => propsOf<{ onCreateGroup: () => void }>('FriendsPanel').onCreateGroup());
    expect(propsOf('ConversationMemberPicker')).toMatchObject({
      title: 'Create a new group',
      confirmLabel: 'Create group',
      submitting: false,
      contacts: [expect.objectContaining({ userId: 'bob' })],
    });

    fakeApi.conversationApi.createGroupConversation.mockRejectedValueOnce(apiError(500));
    const submit = (name: string) => propsOf<{ onSubmit: (choice: { userIds: string[]; name: string }) => void }>('ConversationMemberPicker').onSubmit({ userIds: ['bob'], name });
    await act(async () => submit(''));
    expect(shown('ConversationMemberPicker')).toBe(true);
    expect(toastsShown()).toEqual([{ type: 'error', message: 'The group could not be created.' }]);

    await act(async () => submit('Trip'));
    await waitFor(() => expect(shown('ConversationMemberPicker')).toBe(false));
    expect(useWorkspaceStore.getState().selectedConversationId).toBe('group-new');
  });

  it('opens the screen-share dialog from the profile card', async () => {
    demoWorld();
    await renderLoaded();
    expect(shown('ScreenShareModal')).toBe(false);
    act(() => propsOf<{ onOpenScreenShareModal: () => void }>('ProfileCard').onOpenScreenShareModal());
    expect(shown('ScreenShareModal')).toBe(true);
    act(() => propsOf<{ onClose: () => void }>('ScreenShareModal').onClose());
    expect(shown('ScreenShareModal')).toBe(false);
    expect(shown('MemberPopout') && shown('UserProfileModal')).toBe(true);
  });

  it('reports a server that will not open instead of failing silently', async () => {
    demoWorld();
    await renderLoaded();
    fakeApi.serverApi.getRoles.mockRejectedValueOnce(apiError(500));
    // The dock waits for the selection, so it sees the failure too.
    await act(async () => {
      await expect(propsOf<{ onSelectServer: (server: Server) => Promise<void> }>('ServerDock').onSelectServer(hall)).rejects.toBeDefined();
    });
    await waitFor(() => expect(toastsShown()).toEqual([{ type: 'error', message: 'The server could not be opened.' }]));
  });
});
