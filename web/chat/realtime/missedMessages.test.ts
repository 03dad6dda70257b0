// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { Channel, Message, MessagePage, ReadStateSnapshot, Server } from '../../core/records';
import { useAuthStore } from '../../core/session';
import { useChannelMessageStore, useConversationStore, useNotificationStore, useReadStateStore, useServerStore } from '../../core/stores';
import { FakeConnection } from '../../core/test/fakeHubConnection';
import { makeMessage } from '../../core/test/storeFactories';
import { useComposerDraftStore } from '../composer/draftStore';
import { useUnconfirmedSendStore } from '../composer/unconfirmedSends';
import { fetchMissedMessages, maxMissedPages, rememberCatchUpPoints, showEarlyPage } from './missedMessages';
import {
  joinChannel,
  joinConversation,
  joinServer,
  reconnectPolicy,
  setHubConnectionFactory,
  startSignalR,
  stopSignalR,
  type HubConnectionLike,
} from './hubConnection';

const api = vi.hoisted(() => ({
  pages: [] as MessagePage[],
  conversationPages: [] as MessagePage[],
  calls: [] as Array<string | undefined>,
  readStates: [] as ReadStateSnapshot[],
  unreadNotifications: 0,
  countFetches: 0,
}));
vi.mock('../../core/api', async (original) => ({
  ...(await original<object>()),
  messageApi: {
    getMessages: vi.fn(async (_channelId: string, before?: string) => {
      api.calls.push(before);
      const page = api.pages.shift();
      if (!page) throw new Error('no page');
      return page;
    }),
  },
  conversationApi: {
    getMessages: vi.fn(async () => {
      const page = api.conversationPages.shift();
      if (!page) throw new Error('no page');
      return page;
    }),
  },
  serverApi: {
    getChannelReadStates: vi.fn(async () => {
      api.countFetches += 1;
      return api.readStates;
    }),
  },
  notificationApi: {
    getCenter: vi.fn(async () => ({ notifications: [], channelTagCounts: {}, unreadCount: api.unreadNotifications })),
  },
}));

const at = (n: number) => new Date(Date.UTC(2026, 0, 1, 0, 0, n)).toISOString();
const m = (n: number, authorId = 'user-2') => makeMessage({ id: `m${n}`, channelId: 'channel-1', authorId, createdAt: at(n) });
const page = (numbers: number[], hasMore: boolean): MessagePage => ({ messages: numbers.map((n) => m(n)), hasMore, oldestId: numbers.length ? `m${numbers[0]}` : null });
const held = () => (useChannelMessageStore.getState().messages['channel-1'] ?? []).map((message: Message) => message.id);

beforeEach(() => {
  useChannelMessageStore.getState().reset();
  useReadStateStore.getState().reset();
  // The channels are the user's: their server's structure is known, as once it is opened.
  useServerStore.setState({
    servers: [{ id: 'server-1' } as Server],
    channels: { 'server-1': ['channel-1', 'channel-2'].map((id) => ({ id, serverId: 'server-1', type: 'text' }) as Channel) },
  });
  useAuthStore.setState({ user: { ...useAuthStore.getState().user!, id: 'user-own' } as never });
  api.pages = [];
  api.conversationPages = [];
  api.calls = [];
  api.readStates = [];
  api.unreadNotifications = 0;
  api.countFetches = 0;
});

describe('fetching what the open channel missed', () => {
  it('merges the missed messages in order around one that came live meanwhile, and counts them unread', async () => {
    useChannelMessageStore.getState().setMessages('channel-1', [m(1), m(2)], true, 'm1');
    // While the page is fetched, message 5 arrives over the hub.
    api.pages = [page([2, 3, 4, 5], true)];
    const fetching = fetchMissedMessages({ channelId: 'channel-1', conversationId: null });
    useChannelMessageStore.getState().appendMessage(m(5));
    await fetching;
    expect(held()).toEqual(['m1', 'm2', 'm3', 'm4', 'm5']);
    expect(useChannelMessageStore.getState().hasMore['channel-1']).toBe(true);
    expect(useReadStateStore.getState().counts['channel-1']).toBe(2);
    expect(api.calls).toEqual([undefined]);
  });

  it('pages back until it reaches the last message held', async () => {
    useChannelMessageStore.getState().setMessages('channel-1', [m(1)], false, 'm1');
    api.pages = [page([4, 5], true), page([2, 3], true), page([1], false)];
    await fetchMissedMessages({ channelId: 'channel-1', conversationId: null });
    expect(held()).toEqual(['m1', 'm2', 'm3', 'm4', 'm5']);
    expect(api.calls).toEqual([undefined, 'm4', 'm2']);
  });

  it('shows the newest page when the gap is longer than it will fill', async () => {
    useChannelMessageStore.getState().setMessages('channel-1', [m(1)], false, 'm1');
    api.pages = Array.from({ length: maxMissedPages }, (_, index) => page([1000 - index * 2, 1001 - index * 2], true));
    await fetchMissedMessages({ channelId: 'channel-1', conversationId: null });
    expect(held()).toEqual(['m1000', 'm1001']);
    expect(useChannelMessageStore.getState().hasMore['channel-1']).toBe(true);
  });

  it.each([
    ['a channel', 'channel:channel-1'],
    ['a conversation', 'conversation:conversation-1'],
  ])('drops the kept text of an unconfirmed send in %s when it finds the user\u2019s own message with it', async (_name, place) => {
    const inChannel = place.startsWith('channel:');
    const own = makeMessage({
      id: 'm2',
      ...(inChannel ? { channelId: 'channel-1' } : { channelId: undefined, conversationId: 'conversation-1' }),
      authorId: 'user-own',
      content: 'on my way',
      createdAt: at(2),
    });
    const found: MessagePage = { messages: [m(1), own], hasMore: false, oldestId: 'm1' };
    if (inChannel) {
      useChannelMessageStore.getState().setMessages('channel-1', [m(1)], false, 'm1');
      api.pages = [found];
    } else {
      useConversationStore.getState().setMessages('conversation-1', [m(1)], false, 'm1');
      api.conversationPages = [found];
    }
    useUnconfirmedSendStore.getState().sendUnanswered(place, 'on my way');
    useComposerDraftStore.getState().draftChanged(place, 'on my way');
    await fetchMissedMessages(inChannel ? { channelId: 'channel-1', conversationId: null } : { channelId: null, conversationId: 'conversation-1' });
    expect(useUnconfirmedSendStore.getState().kept).toEqual({});
    expect(useComposerDraftStore.getState().drafts).toEqual({});
  });

  it.each([
    // Posted, and shown by the hub before the catch-up: found in the list.
    ['already shown', [m(1), makeMessage({ id: 'm2', channelId: 'channel-1', authorId: 'user-own', content: 'on my way', createdAt: at(2) })], { kept: {}, notSent: {} }],
    // The service holds no copy: the send never reached it.
    ['nowhere', [m(1)], { kept: {}, notSent: { 'channel:channel-1': 'on my way' } }],
    // Someone else's message with the same words is not the user's send.
    ['only in another author’s words', [m(1), makeMessage({ id: 'm2', channelId: 'channel-1', authorId: 'user-2', content: 'on my way', createdAt: at(2) })], { kept: {}, notSent: { 'channel:channel-1': 'on my way' } }],
  ])('settles an unconfirmed send the catch-up finds %s', async (_name, listed, expected) => {
    const place = 'channel:channel-1';
    // The list as the connection was lost; a message the hub brought after that stays behind the catch-up point.
    useChannelMessageStore.getState().setMessages('channel-1', [m(1)], false, 'm1');
    rememberCatchUpPoints({ channelId: 'channel-1', conversationId: null });
    useChannelMessageStore.getState().setMessages('channel-1', listed, false, 'm1');
    api.pages = [{ messages: listed, hasMore: false, oldestId: 'm1' }];
    useUnconfirmedSendStore.getState().sendUnanswered(place, 'on my way');
    await fetchMissedMessages({ channelId: 'channel-1', conversationId: null });
    const { kept, notSent } = useUnconfirmedSendStore.getState();
    expect({ kept, notSent }).toEqual(expected);
  });

  it('does nothing for a channel not loaded, and leaves the list when the fetch fails', async () => {
    await fetchMissedMessages({ channelId: 'channel-1', conversationId: null });
    expect(api.calls).toEqual([]);
    useChannelMessageStore.getState().setMessages('channel-1', [m(1)], false, 'm1');
    await fetchMissedMessages({ channelId: 'channel-1', conversationId: null });
    expect(held()).toEqual(['m1']);
  });
});

let connection: FakeConnection;

/** A fake hub connection behind the realtime modules, with a stored session. */
function withFakeHub(): void {
  beforeEach(() => {
    localStorage.setItem('accessToken', 'token');
    localStorage.setItem('refreshToken', 'refresh');
    localStorage.setItem('user', JSON.stringify({ id: 'user-own' }));
    vi.stubGlobal('fetch', vi.fn(async () => new Response(null, { status: 204 })));
    connection = new FakeConnection();
    setHubConnectionFactory(() => connection as unknown as HubConnectionLike);
    useConversationStore.getState().reset();
    useNotificationStore.getState().reset();
  });

  afterEach(async () => {
    await stopSignalR();
    setHubConnectionFactory(null);
    vi.unstubAllGlobals();
    localStorage.clear();
  });
}

describe('catching up after the hub reconnects', () => {
  withFakeHub();

  /** Connects with the groups joined, drops the transport and comes back to find these pages. */
  async function dropAndReconnect(pages: MessagePage[], conversationPages: MessagePage[] = []): Promise<void> {
    await startSignalR();
    await vi.waitFor(() => expect(connection.calls).toContain('JoinChannel channel-1'));
    api.pages = pages;
    api.conversationPages = conversationPages;
    connection.loseTransport();
    connection.reconnect();
  }

  it('shows the messages of the outage and one that came during the channel join, each once and in order', async () => {
    useChannelMessageStore.getState().setMessages('channel-1', [m(1)], false, 'm1');
    let joined: () => void = () => {};
    const joins = () => connection.calls.filter((call) => call === 'JoinChannel channel-1').length;
    connection.answer = (method) => {
      if (method !== 'JoinChannel' || joins() === 1) return Promise.resolve(undefined);
      // Channel events reach the server group before the channel is joined again.
      connection.emit('NewMessage', m(5));
      return new Promise((resolve) => (joined = () => resolve(undefined)));
    };
    await joinServer('server-1');
    await joinChannel('channel-1');
    try {
      await dropAndReconnect([page([1, 2, 3, 4, 5], false)]);
      await vi.waitFor(() => expect(joins()).toBe(2));
      expect(held()).toEqual(['m1', 'm5']);
    } finally {
      joined();
    }
    await vi.waitFor(() => expect(held()).toEqual(['m1', 'm2', 'm3', 'm4', 'm5']));
  });

  it('keeps the boundary through a reconnect that did not get the channel back', async () => {
    useChannelMessageStore.getState().setMessages('channel-1', [m(1)], false, 'm1');
    const joins = () => connection.calls.filter((call) => call === 'JoinChannel channel-1').length;
    connection.answer = async (method) => {
      if (method !== 'JoinChannel' || joins() !== 2) return;
      connection.emit('NewMessage', m(5));
      throw new Error('refused');
    };
    await joinServer('server-1');
    await joinChannel('channel-1');
    await dropAndReconnect([]);
    await vi.waitFor(() => expect(joins()).toBe(2));
    api.pages = [page([1, 2, 3, 4, 5], false)];
    connection.loseTransport();
    connection.reconnect();
    await vi.waitFor(() => expect(held()).toEqual(['m1', 'm2', 'm3', 'm4', 'm5']));
  });

  it('fills a channel and a conversation that were empty before the drop', async () => {
    useChannelMessageStore.getState().setMessages('channel-1', [], false, null);
    useConversationStore.getState().setMessages('dm-1', [], false, null);
    await joinChannel('channel-1');
    await joinConversation('dm-1');
    const conversationPage = { messages: [makeMessage({ id: 'd1', channelId: undefined, conversationId: 'dm-1', createdAt: at(1) })], hasMore: false, oldestId: 'd1' };
    await dropAndReconnect([page([1, 2], false)], [conversationPage]);
    await vi.waitFor(() => expect(held()).toEqual(['m1', 'm2']));
    await vi.waitFor(() => expect(useConversationStore.getState().messages['dm-1']?.map((message) => message.id)).toEqual(['d1']));
  });

  it('fetches the unread counts of the channels not viewed and the notification counts again', async () => {
    const channel = (id: string) => ({ id, serverId: 'server-1', type: 'text' }) as Channel;
    useServerStore.getState().setChannels('server-1', [channel('channel-1'), channel('channel-2')]);
    useReadStateStore.getState().setServerSnapshots(['channel-1', 'channel-2'], []);
    useChannelMessageStore.getState().setMessages('channel-1', [m(1)], false, 'm1');
    await joinServer('server-1');
    await joinChannel('channel-1');
    api.readStates = [
      { channelId: 'channel-1', unreadCount: 9 },
      { channelId: 'channel-2', unreadCount: 16 },
    ] as ReadStateSnapshot[];
    api.unreadNotifications = 3;
    await dropAndReconnect([page([1], false)]);
    await vi.waitFor(() => expect(useReadStateStore.getState().counts['channel-2']).toBe(16));
    // Once per reconnect: the start sequence loaded them at the first connect.
    expect(api.countFetches).toBe(1);
    expect(useReadStateStore.getState().counts['channel-1']).toBe(0);
    expect(useNotificationStore.getState().unreadCount).toBe(3);
  });
});

describe('a page fetched before the hub heard its channel', () => {
  withFakeHub();
  const early = page([1], true);
  const joined = (call: string) => vi.waitFor(() => expect(connection.calls).toContain(call));

  it.each<[string, () => Promise<void>]>([
    [
      // The channel joins with the connect; its group hears a message before the join answers.
      'shown before the hub connects',
      async () => {
        connection.answer = async (method) => {
          if (method === 'JoinChannel') connection.emit('NewMessage', m(5));
        };
        showEarlyPage('channel-1', 'server-1', early);
        await joinServer('server-1');
        await joinChannel('channel-1');
      },
    ],
    [
      'shown once the hub is in the server group',
      async () => {
        await joinServer('server-1');
        await joined('JoinServer server-1');
        connection.emit('NewMessage', m(5));
        showEarlyPage('channel-1', 'server-1', early);
      },
    ],
    [
      'shown while the hub is connected in none of its groups, the channel joined after',
      async () => {
        await startSignalR();
        showEarlyPage('channel-1', 'server-1', early);
        expect(api.calls).toEqual([]);
        await joinChannel('channel-1');
      },
    ],
  ])('%s: what was sent after the page is fetched when the hub hears the channel, each message once and in order', async (_name, steps) => {
    api.pages = [page([1, 2, 3, 4, 5], true)];
    await steps();
    await vi.waitFor(() => expect(held()).toEqual(['m1', 'm2', 'm3', 'm4', 'm5']));
    expect(api.calls).toEqual([undefined]);
    expect(useChannelMessageStore.getState()).toMatchObject({ hasMore: { 'channel-1': true }, oldestId: { 'channel-1': 'm1' } });
    // Each message of someone else counted once, the live one included.
    expect(useReadStateStore.getState().counts['channel-1']).toBe(4);
  });

  it('catches up once only: a later join of the channel fetches nothing', async () => {
    await joinServer('server-1');
    await joined('JoinServer server-1');
    api.pages = [page([1, 2], false)];
    showEarlyPage('channel-1', 'server-1', early);
    await vi.waitFor(() => expect(held()).toEqual(['m1', 'm2']));
    await joinChannel('channel-1');
    await joined('JoinChannel channel-1');
    expect(api.calls).toEqual([undefined]);
  });
});

describe('the reconnect policy', () => {
  const unauthorized = new Error("Failed to complete negotiation with the server: Error: Unauthorized: Status code '401'");
  it.each([
    ['the lost transport, whatever its words', 0, unauthorized, 0, false],
    ['a failed attempt', 1, new Error('Failed to fetch'), 1_000, false],
    ['the last attempt', 4, new Error('Failed to fetch'), 10_000, false],
    ['after the last attempt', 5, new Error('Failed to fetch'), null, false],
    ['an attempt refused as unauthorized', 2, unauthorized, null, true],
    // The words of the SignalR client when the service's 401 carries its error record.
    [
      'an attempt refused as unauthorized, with the service\'s error record',
      1,
      new Error('Failed to complete negotiation with the server: Error: {"code":"auth.authentication_required","message":"Authentication is required."}'),
      null,
      true,
    ],
  ] as const)('%s', (_name, previousRetryCount, retryReason, delay, refused) => {
    const onRefused = vi.fn();
    expect(reconnectPolicy(onRefused).nextRetryDelayInMilliseconds({ previousRetryCount, retryReason, elapsedMilliseconds: 0 })).toBe(delay);
    expect(onRefused).toHaveBeenCalledTimes(refused ? 1 : 0);
  });
});
