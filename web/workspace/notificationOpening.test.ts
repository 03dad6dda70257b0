// A click on a desktop notification opens its place through the workspace's
// navigation; the notification centre's entries take the same path (handlers.test.ts).
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { conversationApi, notificationApi, serverApi } from '../core/api';
import type { NotificationTarget } from '../core/notifications/records';
import { useChannelMessageStore } from '../core/stores/channelMessageStore';
import { useConversationStore } from '../core/stores/conversationStore';
import { loadServerBundle } from '../core/stores/loadServerBundle';
import { useServerStore } from '../core/stores/serverStore';
import { useWorkspaceStore } from '../core/stores/workspaceStore';
import { makeChannel, makeConversation, makeServer } from '../core/test/storeFactories';
import { openNotificationTarget } from './notificationOpening';

// The hub and the server's structure are stand-ins here; the hub's own tests hold the real ones.
const { joinServer } = vi.hoisted(() => ({ joinServer: vi.fn(() => Promise.resolve()) }));
vi.mock('../chat/realtime/hubConnection', () => ({ joinServer }));
vi.mock('../core/stores/loadServerBundle', async (importOriginal) => ({
  ...(await importOriginal<typeof import('../core/stores/loadServerBundle')>()),
  loadServerBundle: vi.fn(),
}));

beforeEach(() => {
  vi.spyOn(notificationApi, 'markChannelAsRead').mockResolvedValue(undefined);
  vi.spyOn(console, 'warn').mockImplementation(() => {});
});

afterEach(() => {
  vi.restoreAllMocks();
});

describe('openNotificationTarget', () => {
  const target = (fields: Partial<NotificationTarget>): NotificationTarget => ({
    notificationId: 'n-1',
    friendshipId: null,
    serverId: null,
    channelId: null,
    messageId: null,
    conversationId: null,
    conversationMessageId: null,
    ...fields,
  });
  const bundle = vi.mocked(loadServerBundle);

  beforeEach(() => {
    useWorkspaceStore.getState().reset();
    useServerStore.getState().reset();
    useChannelMessageStore.getState().reset();
    useConversationStore.getState().reset();
    bundle.mockReset();
    joinServer.mockClear();
  });

  it('opens a conversation in the friends workspace', async () => {
    const conversation = makeConversation({ id: 'conv-1', name: 'Trip' });
    vi.spyOn(conversationApi, 'getConversation').mockResolvedValue(conversation);
    await openNotificationTarget(target({ conversationId: 'conv-1', serverId: 'ignored' }));
    expect(useWorkspaceStore.getState()).toMatchObject({ activeWorkspace: 'friends', selectedConversationId: 'conv-1' });
    expect(useConversationStore.getState().summaries['conv-1']).toEqual(conversation);
    expect(bundle).not.toHaveBeenCalled();
  });

  it('only switches the workspace when the conversation cannot be fetched', async () => {
    vi.spyOn(conversationApi, 'getConversation').mockRejectedValue(new Error('404'));
    useWorkspaceStore.getState().setSelectedFriendId('friend-1');
    await openNotificationTarget(target({ conversationId: 'conv-1' }));
    expect(useWorkspaceStore.getState()).toMatchObject({
      activeWorkspace: 'friends',
      selectedConversationId: null,
      selectedFriendId: 'friend-1',
    });
    expect(useConversationStore.getState().summaries).toEqual({});
  });

  it('reloads the server list for an unknown server, then opens the channel and queues the jump', async () => {
    const lounge = makeServer({ id: 's-1' });
    const getAll = vi.spyOn(serverApi, 'getAll').mockResolvedValue([lounge]);
    bundle.mockResolvedValue([makeChannel({ id: 'c-0', serverId: 's-1' }), makeChannel({ id: 'c-1', serverId: 's-1' })]);
    useWorkspaceStore.getState().setActiveWorkspace('friends');

    await openNotificationTarget(target({ serverId: 's-1', channelId: 'c-1', messageId: 'm-1' }));
    expect(getAll).toHaveBeenCalledTimes(1);
    await vi.waitFor(() => expect(joinServer).toHaveBeenCalledWith('s-1', { session: expect.any(Number) }));
    expect(useWorkspaceStore.getState().activeWorkspace).toBe('server');
    expect(useServerStore.getState()).toMatchObject({
      servers: [lounge],
      activeServerId: 's-1',
      activeChannelId: 'c-1',
      activeTextChannelId: 'c-1',
    });
    expect(useChannelMessageStore.getState()).toMatchObject({
      pendingJumpTarget: { serverId: 's-1', channelId: 'c-1', messageId: 'm-1', source: 'notification' },
      jumpLoading: true,
    });
  });

  it('opens the first text channel without a jump when the channel is gone', async () => {
    useServerStore.getState().setServers([makeServer({ id: 's-1' })]);
    const getAll = vi.spyOn(serverApi, 'getAll');
    bundle.mockResolvedValue([
      makeChannel({ id: 'v-1', serverId: 's-1', type: 'voice' }),
      makeChannel({ id: 'c-9', serverId: 's-1', type: 'text' }),
    ]);
    await openNotificationTarget(target({ serverId: 's-1', channelId: 'gone', messageId: 'm-1' }));
    expect(getAll).not.toHaveBeenCalled();
    expect(useServerStore.getState()).toMatchObject({ activeChannelId: 'c-9', activeTextChannelId: 'c-9' });
    expect(useChannelMessageStore.getState()).toMatchObject({ pendingJumpTarget: null, jumpLoading: false });
  });

  it.each([
    ['the server has no text channel', () => bundle.mockResolvedValue([makeChannel({ id: 'v-1', type: 'voice' })])],
    ['loading the server fails', () => bundle.mockRejectedValue(new Error('403'))],
  ])('clears the jump when %s', async (_name, arrange) => {
    useServerStore.getState().setServers([makeServer({ id: 's-1' })]);
    arrange();
    await expect(openNotificationTarget(target({ serverId: 's-1', channelId: 'c-1', messageId: 'm-1' }))).resolves.toBeUndefined();
    expect(useChannelMessageStore.getState()).toMatchObject({ pendingJumpTarget: null, jumpLoading: false });
    expect(useServerStore.getState().activeChannelId).toBeNull();
  });

  it('does nothing without a conversation or a server', async () => {
    useWorkspaceStore.getState().setActiveWorkspace('friends');
    await openNotificationTarget(target({ friendshipId: 'f-1' }));
    expect(useWorkspaceStore.getState().activeWorkspace).toBe('friends');
    expect(bundle).not.toHaveBeenCalled();
  });
});
