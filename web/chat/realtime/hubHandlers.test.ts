// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { api } from '../../core/api';
import type { Channel, Message } from '../../core/records';
import { bindServices } from '../../core/services';
import { useSettingsStore } from '../../core/settings/settingsStore';
import { useAuthStore } from '../../core/session';
import {
  useChannelMessageStore,
  useConversationStore,
  useFriendsStore,
  useNotificationStore,
  useReadStateStore,
  useRealtimeStore,
  useServerStore,
  useToastStore,
  useVoiceStore,
} from '../../core/stores';
import {
  makeChannel,
  makeConversation,
  makeConversationMessage,
  makeMember,
  makeMessage,
  makeNotification,
  makeParticipant,
  makeServer,
} from '../../core/test/storeFactories';
import { holds, withValueAt, wrongFieldCases, wrongFieldOutcomes } from '../../core/test/wrongFields';
import { hubEventHandlers, hubEventReaders } from './hubHandlers';

const bundle = vi.hoisted(() => ({ channels: [] as Channel[], fail: false }));
vi.mock('../../core/stores/loadServerBundle', async (original) => ({
  ...(await original<typeof import('../../core/stores/loadServerBundle')>()),
  loadServerBundle: vi.fn(async (serverId: string) => {
    if (bundle.fail) throw new Error('offline');
    useServerStore.getState().setChannels(serverId, bundle.channels);
    return bundle.channels;
  }),
}));

const own = 'user-own';
const other = 'user-2';
const voice = {
  leaveVoiceChannel: vi.fn(async () => {}),
  joinVoiceChannel: vi.fn(async (_channelId: string) => {}),
  syncServerVoiceMuteState: vi.fn(async (_serverId: string, _isMuted: boolean) => {}),
  refreshConversationVoiceParticipants: vi.fn(async (_conversationId: string) => {}),
  stopSignalR: vi.fn(async () => {}),
};
let requests: string[];
const adapter = api.defaults.adapter;
let unbind: () => void;

function emit(event: string, payload: unknown): void {
  const handler = hubEventHandlers.get(event);
  expect(handler, event).toBeDefined();
  // Handlers return nothing: the hub client would send a returned value back as an answer.
  expect(handler!(payload)).toBeUndefined();
}

const flush = () => new Promise((resolve) => setTimeout(resolve, 0));
const channelList = (channelId = 'channel-1') => useChannelMessageStore.getState().messages[channelId] ?? [];
const unread = (channelId = 'channel-1') => useReadStateStore.getState().counts[channelId] ?? 0;
const toasts = () => useToastStore.getState().toasts.map((entry) => [entry.type, entry.message]);

beforeEach(() => {
  useSettingsStore.getState().setLocalePreference('en');
  localStorage.setItem('accessToken', 'header.eyJleHAiOjQxMDI0NDQ4MDB9.signature');
  localStorage.setItem('user', JSON.stringify({ id: own }));
  useAuthStore.setState({ user: { ...useAuthStore.getState().user!, id: own } as never, isAuthenticated: true });
  for (const store of [useChannelMessageStore, useConversationStore, useNotificationStore, useReadStateStore, useRealtimeStore]) {
    (store.getState() as { reset: () => void }).reset();
  }
  useVoiceStore.getState().resetAll();
  useToastStore.setState({ toasts: [] });
  useFriendsStore.getState().reset();
  useServerStore.getState().reset();
  useServerStore.setState({
    servers: [makeServer({ id: 'server-1' }), makeServer({ id: 'server-2' })],
    activeServerId: 'server-1',
    channels: {
      'server-1': [makeChannel({ id: 'channel-1' }), makeChannel({ id: 'channel-2' }), makeChannel({ id: 'voice-1', type: 'voice' })],
      'server-2': [makeChannel({ id: 'channel-9', serverId: 'server-2' })],
    },
    members: { 'server-1': [makeMember({ userId: own }), makeMember({ userId: other, username: 'bob', displayName: 'Bob' })] },
    activeChannelId: 'channel-2',
    activeTextChannelId: 'channel-2',
  });
  useChannelMessageStore.getState().setMessages('channel-1', [makeMessage({ id: 'm1', authorId: other })], false, 'm1');
  useConversationStore.getState().setMessages('conversation-1', [makeConversationMessage({ id: 'c1' })], false, 'c1');
  bundle.channels = [];
  bundle.fail = false;
  requests = [];
  vi.stubGlobal(
    'fetch',
    vi.fn(async (input: RequestInfo | URL, init?: RequestInit) => {
      // The REST client hands over a Request; the quiet notification post, an address.
      const url = new URL(input instanceof Request ? input.url : String(input));
      const method = init?.method ?? (input instanceof Request ? input.method : 'GET');
      requests.push(`${method} ${url.pathname}${init?.body ? ` ${init.body as string}` : ''}`);
      if (url.pathname.endsWith('/friends')) {
        return Response.json({ friends: [{ userId: 'friend-new', username: 'n', displayName: 'New', avatarUrl: null, status: 'online', directConversationId: null, friendsSince: null }], incomingRequests: [], outgoingRequests: [], blockedUsers: [], blockedByUsers: [] });
      }
      if (url.pathname.includes('/conversations/')) return Response.json(makeConversation({ id: url.pathname.split('/').pop()!, name: 'Reloaded' }));
      if (url.pathname.endsWith('/servers/server-3/channels')) return Response.json([makeChannel({ id: 'channel-30', serverId: 'server-3' })]);
      return new Response(null, { status: 204 });
    }),
  );
  // The REST client goes through the stubbed fetch too.
  api.defaults.adapter = 'fetch';
  for (const mock of Object.values(voice)) mock.mockClear();
  unbind = bindServices(voice);
  vi.spyOn(console, 'warn').mockImplementation(() => {});
});

afterEach(() => {
  api.defaults.adapter = adapter;
  unbind();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

describe('the table', () => {
  it('registers the 33 server events', () => {
    expect([...hubEventHandlers.keys()]).toEqual([
      'NewMessage', 'MessageUpdated', 'MessageReactionUpdated', 'MessageDeleted', 'TypingStarted', 'PresenceChanged',
      'FriendPresenceChanged', 'UserProfileUpdated', 'FriendshipUpdated', 'FriendshipRemoved', 'UserBlockUpdated',
      'ChannelLayoutChanged', 'ServerRolesChanged', 'ServerMembersChanged', 'ServerUpdated', 'ServerRemoved',
      'PlatformAccessRevoked', 'ServerMuteStateChanged', 'VoiceChannelMoveRequested', 'ServerTextMuteStateChanged',
      'ServerTimeoutStateChanged', 'ServerBanStateChanged', 'NotificationCreated', 'NotificationCountsUpdated',
      'ConversationUpdated', 'ConversationMessageCreated', 'ConversationMessageUpdated', 'ConversationMessageReactionUpdated',
      'ConversationMessageDeleted', 'ConversationTypingStarted', 'VoiceStateChanged', 'ConversationVoiceStateChanged',
      'ConversationVoicePingReceived',
    ]);
  });

  const message = (overrides: Partial<Message>) => makeMessage({ id: 'm2', authorId: other, createdAt: '2026-01-01T00:01:00.000Z', ...overrides });

  // event, payload, arrange, what the stores show afterwards
  it.each<[string, string, unknown, () => void, () => void | Promise<void>]>([
    ['another user\'s message: appended and counted', 'NewMessage', message({}), () => {}, () => {
      expect(channelList().map((m) => m.id)).toEqual(['m1', 'm2']);
      expect([unread(), useReadStateStore.getState().firstUnreadMessageId['channel-1']]).toEqual([1, 'm2']);
    }],
    ['the user\'s own message: appended, not counted', 'NewMessage', message({ authorId: own }), () => {}, () => {
      expect(channelList()).toHaveLength(2);
      expect(unread()).toBe(0);
    }],
    ['a message in the channel read at its bottom: not counted', 'NewMessage', message({}), () => useReadStateStore.getState().setViewportState('channel-1', true), () => {
      expect(channelList()).toHaveLength(2);
      expect(unread()).toBe(0);
    }],
    ['a message in the same channel scrolled up: counted', 'NewMessage', message({}), () => useReadStateStore.getState().setViewportState('channel-1', false), () => expect(unread()).toBe(1)],
    ['a message already listed: nothing changes, nor is it counted', 'NewMessage', makeMessage({ id: 'm1', authorId: other }), () => {}, () => {
      expect(channelList()).toHaveLength(1);
      expect(unread()).toBe(0);
    }],
    ['an edit', 'MessageUpdated', makeMessage({ id: 'm1', authorId: other, content: 'edited' }), () => {}, () => expect(channelList()[0]!.content).toBe('edited')],
    ['an edit in a channel never loaded: no list appears', 'MessageUpdated', makeMessage({ id: 'x', channelId: 'channel-9' }), () => {}, () => expect(useChannelMessageStore.getState().messages['channel-9']).toBeUndefined()],
    ['new reactions', 'MessageReactionUpdated', { channelId: 'channel-1', messageId: 'm1', reactions: [{ key: '🔥', kind: 'unicode', unicodeEmoji: '🔥', customEmoji: null, count: 2, reactedByCurrentUser: true }] }, () => {}, () => expect(channelList()[0]!.reactions).toHaveLength(1)],
    ['a deletion', 'MessageDeleted', { channelId: 'channel-1', messageId: 'm1' }, () => {}, () => expect(channelList()).toEqual([])],
    ['typing', 'TypingStarted', { channelId: 'channel-1', userId: other, username: 'bob', displayName: 'Bob' }, () => {}, () => expect(useRealtimeStore.getState().typing['channel-1']).toEqual([{ channelId: 'channel-1', userId: other, username: 'bob', displayName: 'Bob' }])],
    ['presence', 'PresenceChanged', { userId: other, status: 'dnd' }, () => {}, () => expect(useServerStore.getState().members['server-1']![1]!.status).toBe('dnd')],
    ['a friend\'s presence', 'FriendPresenceChanged', { userId: other, status: 'idle' }, () => useFriendsStore.setState({ friends: [{ userId: other, username: 'bob', displayName: 'Bob', avatarUrl: null, status: 'online', directConversationId: null, friendsSince: null }] }), () => {
      expect(useFriendsStore.getState().friends[0]!.status).toBe('idle');
      expect(useServerStore.getState().members['server-1']![1]!.status).toBe('idle');
    }],
    ['a profile without a username keeps the stored one', 'UserProfileUpdated', { userId: other, displayName: 'Robert', avatarUrl: null }, () => {}, () => {
      expect(useServerStore.getState().members['server-1']![1]).toMatchObject({ displayName: 'Robert', username: 'bob', avatarUrl: null });
      expect(channelList()[0]).toMatchObject({ authorDisplayName: 'Robert', authorUsername: 'user-1' });
    }],
    ['the user\'s own profile rewrites the signed-in user', 'UserProfileUpdated', { userId: own, displayName: 'Me', avatarUrl: null, username: 'me' }, () => {}, () => expect(useAuthStore.getState().user).toMatchObject({ displayName: 'Me', username: 'me' })],
    ['a removed friend', 'FriendshipRemoved', { userId: other }, () => useFriendsStore.setState({ friends: [{ userId: other, username: 'bob', displayName: 'Bob', avatarUrl: null, status: 'online', directConversationId: null, friendsSince: null }] }), () => expect(useFriendsStore.getState().friends).toEqual([])],
    ['a server mute of the user', 'ServerMuteStateChanged', { serverId: 'server-1', isMuted: true }, () => {}, () => {
      expect(useServerStore.getState().members['server-1']![0]!.isMuted).toBe(true);
      expect(voice.syncServerVoiceMuteState).toHaveBeenCalledWith('server-1', true);
    }],
    ['a text mute of the user', 'ServerTextMuteStateChanged', { serverId: 'server-1', isTextMuted: true }, () => {}, () => expect(useServerStore.getState().members['server-1']![0]!.isTextMuted).toBe(true)],
    ['a time-out', 'ServerTimeoutStateChanged', { serverId: 'server-1', userId: other, timedOutUntil: '2030-01-01T00:00:00.000Z' }, () => {}, () => expect(useServerStore.getState().members['server-1']![1]!.timedOutUntil).toBe('2030-01-01T00:00:00.000Z')],
    ['a ban of another user: nothing', 'ServerBanStateChanged', { serverId: 'server-1', userId: other, isActive: true }, () => {}, () => expect(useServerStore.getState().servers).toHaveLength(2)],
    ['a lifted ban of the user: nothing', 'ServerBanStateChanged', { serverId: 'server-1', userId: own, isActive: false }, () => {}, () => expect(useServerStore.getState().servers).toHaveLength(2)],
    ['an active ban of the user: the server goes', 'ServerBanStateChanged', { serverId: 'server-1', userId: own, isActive: true }, () => {}, () => {
      expect(useServerStore.getState().servers.map((server) => server.id)).toEqual(['server-2']);
      expect(useServerStore.getState().activeServerId).toBeNull();
    }],
    ['a removed server whose voice room the user is in', 'ServerRemoved', { serverId: 'server-1' }, () => useVoiceStore.getState().setActiveChannel('voice-1'), () => {
      expect(voice.leaveVoiceChannel).toHaveBeenCalledTimes(1);
      expect(useServerStore.getState().channels['server-1']).toBeUndefined();
    }],
    ['a removed server elsewhere leaves the voice room alone', 'ServerRemoved', { serverId: 'server-2' }, () => useVoiceStore.getState().setActiveChannel('voice-1'), () => {
      expect(voice.leaveVoiceChannel).not.toHaveBeenCalled();
      expect(useServerStore.getState().activeServerId).toBe('server-1');
    }],
    ['a notification: listed and counted', 'NotificationCreated', { id: 'n1', type: 'user_tagged', serverId: 'server-1', channelId: 'channel-1', actor: { userId: other, displayName: 'Bob', avatarUrl: null }, isRead: false, createdAt: '2026-01-01T00:00:00.000Z' }, () => {}, () => {
      expect(useNotificationStore.getState().notifications.map((n) => [n.id, n.type])).toEqual([['n1', 'channelTag']]);
      expect(useNotificationStore.getState().unreadCount).toBe(1);
    }],
    ['a notification the user caused: ignored', 'NotificationCreated', { id: 'n1', type: 'user_tagged', actor: { userId: own, displayName: 'Me', avatarUrl: null }, isRead: false }, () => {}, () => expect(useNotificationStore.getState().notifications).toEqual([])],
    ['a notification for the selected channel: read at once, not listed', 'NotificationCreated', { id: 'n1', type: 'user_tagged', channelId: 'channel-2', isRead: false }, () => {}, () => {
      expect(useNotificationStore.getState().notifications).toEqual([]);
      return vi.waitFor(() => expect(requests).toEqual(['POST /api/notifications/read {"notificationIds":["n1"]}']));
    }],
    ['a notification for the open conversation: its unread ones are read', 'NotificationCreated', { id: 'n2', type: 'conversation_message_received', conversationId: 'conversation-1', isRead: false }, () => {
      useConversationStore.getState().setActiveConversation('conversation-1');
      useNotificationStore.getState().applyCenterSnapshot({ notifications: [makeNotification({ id: 'n0', conversationId: 'conversation-1', channelId: null, isRead: false })], channelTagCounts: {}, unreadCount: 1 });
    }, () => {
      expect(useNotificationStore.getState().notifications.map((n) => [n.id, n.isRead])).toEqual([['n0', true]]);
      expect(useNotificationStore.getState().unreadCount).toBe(0);
    }],
    ['counts with a non-numeric unread count: the count shown stays', 'NotificationCountsUpdated', { unreadCount: 'many', channelTagCounts: [{ channelId: 'channel-1', count: 3 }] }, () => useNotificationStore.setState({ unreadCount: 5 }), () => expect(useNotificationStore.getState()).toMatchObject({ unreadCount: 5, channelTagCounts: { 'channel-1': 3 } })],
    ['counts that are no whole numbers: the counts shown stay', 'NotificationCountsUpdated', { unreadCount: 2.5, channelTagCounts: { 'channel-1': 1.5, 'channel-2': 4 } }, () => useNotificationStore.setState({ unreadCount: 9, channelTagCounts: { 'channel-1': 1, 'channel-9': 2 } }), () => expect(useNotificationStore.getState()).toMatchObject({ unreadCount: 9, channelTagCounts: { 'channel-1': 1, 'channel-2': 4 } })],
    ['a message in a channel of no server the user has: neither listed nor counted', 'NewMessage', message({ channelId: 'channel-elsewhere' }), () => {}, () => {
      expect(useChannelMessageStore.getState().messages['channel-elsewhere']).toBeUndefined();
      expect(useReadStateStore.getState().counts).toEqual({});
    }],
    ['an edit and a deletion naming another channel: the message stays as it is, also once that channel is loaded', 'MessageUpdated', makeMessage({ id: 'm1', channelId: 'channel-2', authorId: other, content: 'from elsewhere', editedAt: '2026-01-01T00:00:05.000Z' }), () => {}, () => {
      emit('MessageDeleted', { channelId: 'channel-2', messageId: 'm1' });
      useChannelMessageStore.getState().setMessages('channel-2', [], false, null);
      useChannelMessageStore.getState().setMessages('channel-1', [makeMessage({ id: 'm1', authorId: other })], false, 'm1');
      expect(channelList().map((m) => [m.id, m.content, m.editedAt])).toEqual([['m1', makeMessage({}).content, null]]);
    }],
    ['a conversation message: appended, never counted', 'ConversationMessageCreated', makeConversationMessage({ id: 'c2', authorId: other }), () => {}, () => {
      expect(useConversationStore.getState().messages['conversation-1']!.map((m) => m.id)).toEqual(['c1', 'c2']);
      expect(useReadStateStore.getState().counts).toEqual({});
    }],
    ['a conversation edit', 'ConversationMessageUpdated', makeConversationMessage({ id: 'c1', content: 'changed' }), () => {}, () => expect(useConversationStore.getState().messages['conversation-1']![0]!.content).toBe('changed')],
    ['conversation reactions', 'ConversationMessageReactionUpdated', { conversationId: 'conversation-1', messageId: 'c1', reactions: [] }, () => {}, () => expect(useConversationStore.getState().messages['conversation-1']![0]!.reactions).toEqual([])],
    ['a conversation deletion', 'ConversationMessageDeleted', { conversationId: 'conversation-1', messageId: 'c1' }, () => {}, () => expect(useConversationStore.getState().messages['conversation-1']).toEqual([])],
    ['conversation typing', 'ConversationTypingStarted', { conversationId: 'conversation-1', userId: other, username: 'bob', displayName: 'Bob' }, () => {}, () => expect(useRealtimeStore.getState().typing['conversation-1']).toEqual([{ channelId: 'conversation-1', userId: other, username: 'bob', displayName: 'Bob' }])],
    ['someone joins the voice room the user is in', 'VoiceStateChanged', { action: 'joined', channelId: 'voice-1', userId: other }, () => useVoiceStore.getState().setActiveChannel('voice-1'), () => {
      expect(useVoiceStore.getState().channelParticipants['voice-1']).toEqual([makeParticipant({ userId: other, displayName: other })]);
      expect(useVoiceStore.getState().participants.map((p) => p.userId)).toEqual([other]);
    }],
    ['someone leaves another voice room', 'VoiceStateChanged', { action: 'left', channelId: 'voice-2', userId: other }, () => useVoiceStore.setState({ channelParticipants: { 'voice-2': [makeParticipant({ userId: other })] }, participants: [makeParticipant({ userId: other })], activeChannelId: 'voice-1' }), () => {
      expect(useVoiceStore.getState().channelParticipants['voice-2'] ?? []).toEqual([]);
      expect(useVoiceStore.getState().participants).toHaveLength(1);
    }],
    ['someone who is not a member of the server is not listed in its voice room', 'VoiceStateChanged', { action: 'joined', channelId: 'voice-1', userId: 'stranger', displayName: 'Stranger' }, () => {}, () => {
      expect(useVoiceStore.getState().channelParticipants['voice-1'] ?? []).toEqual([]);
    }],
    ['nobody is listed in a voice channel of no known server', 'VoiceStateChanged', { action: 'joined', channelId: 'voice-unknown', userId: other }, () => {}, () => {
      expect(useVoiceStore.getState().channelParticipants['voice-unknown'] ?? []).toEqual([]);
    }],
    ['an empty display name reads as the handle', 'UserProfileUpdated', { userId: other, displayName: '', avatarUrl: null, username: 'rob' }, () => {}, () => {
      expect(useServerStore.getState().members['server-1']![1]).toMatchObject({ displayName: 'rob', username: 'rob' });
    }],
    ['an empty display name without a handle leaves the name shown', 'UserProfileUpdated', { userId: other, displayName: ' ', avatarUrl: null }, () => {}, () => {
      expect(useServerStore.getState().members['server-1']![1]).toMatchObject({ displayName: 'Bob', username: 'bob' });
    }],
    ['typing with an empty display name reads as the handle', 'TypingStarted', { channelId: 'channel-1', userId: other, username: 'bob', displayName: '' }, () => {}, () => expect(useRealtimeStore.getState().typing['channel-1']![0]!.displayName).toBe('bob')],
    ['someone joins a conversation call', 'ConversationVoiceStateChanged', { action: 'joined', conversationId: 'conversation-1', userId: other, displayName: 'Bob' }, () => {}, () => {
      expect(useVoiceStore.getState().conversationParticipants['conversation-1']!.map((p) => p.displayName)).toEqual(['Bob']);
      expect(useVoiceStore.getState().participants).toEqual([]);
    }],
  ])('%s', async (_name, event, payload, arrange, check) => {
    arrange();
    emit(event, payload);
    await check();
  });

  it.each([
    ['a channel showing older history', () => useChannelMessageStore.getState().setViewingOlder('channel-1', true)],
    ['a channel whose list holds it', () => {}],
  ])('a message delivered twice to %s is counted once', (_name, arrange) => {
    arrange();
    emit('NewMessage', message({ id: 'm7' }));
    emit('NewMessage', message({ id: 'm7' }));
    expect(unread()).toBe(1);
  });

  it('a message of a server not opened yet counts once its channels are asked for; one of no server of the user does not', async () => {
    useServerStore.setState({ servers: [...useServerStore.getState().servers, makeServer({ id: 'server-3' })] });
    emit('NewMessage', message({ id: 'm30', channelId: 'channel-30' }));
    emit('NewMessage', message({ id: 'm31', channelId: 'channel-nowhere' }));
    await vi.waitFor(() => expect(unread('channel-30')).toBe(1));
    await flush();
    expect(unread('channel-nowhere')).toBe(0);
    expect(channelList('channel-nowhere')).toEqual([]);
    expect(requests.filter((request) => request.endsWith('/servers/server-3/channels'))).toHaveLength(1);
  });

  it.each([
    ['NewMessage', { id: 'm3', authorId: other }],
    ['NewMessage', 'not an object'],
    ['MessageReactionUpdated', { channelId: 'channel-1', messageId: 'm1', reactions: 'many' }],
    ['PresenceChanged', { userId: other, status: 'away' }],
    ['ServerMuteStateChanged', { serverId: 'server-1', isMuted: 'yes' }],
    ['ServerRemoved', {}],
    ['NotificationCreated', null],
    ['VoiceStateChanged', { channelId: 'voice-1', userId: other }],
    ['ConversationMessageCreated', [makeConversationMessage()]],
  ])('ignores a malformed %s payload with a warning and changes nothing', (event, payload) => {
    const before = [useChannelMessageStore.getState(), useServerStore.getState(), useNotificationStore.getState(), useVoiceStore.getState(), useConversationStore.getState()];
    emit(event, payload);
    expect([useChannelMessageStore.getState(), useServerStore.getState(), useNotificationStore.getState(), useVoiceStore.getState(), useConversationStore.getState()]).toEqual(before);
    expect(console.warn).toHaveBeenCalledWith(expect.stringContaining(`[signalr] ignored ${event}`), payload);
  });

  it('every handler returns nothing and throws nothing, whatever it is sent', () => {
    for (const handler of hubEventHandlers.values()) {
      for (const payload of [undefined, null, 1, 'x', [], {}]) expect(handler(payload)).toBeUndefined();
    }
  });
});

describe('reloads and voice', () => {
  it('a friendship change reloads the overview and its direct conversation', async () => {
    emit('FriendshipUpdated', { directConversationId: 'conversation-7' });
    await vi.waitFor(() => expect(useConversationStore.getState().summaries['conversation-7']?.name).toBe('Reloaded'));
    expect(useFriendsStore.getState().friends.map((friend) => friend.userId)).toEqual(['friend-new']);
    expect(requests.sort()).toEqual(['GET /api/conversations/conversation-7', 'GET /api/friends']);
  });

  it('a friend-request notification reloads the overview too', async () => {
    emit('NotificationCreated', { id: 'n5', type: 'friend_request_received', friendshipId: 'f1', isRead: false });
    await vi.waitFor(() => expect(requests).toEqual(['GET /api/friends']));
  });

  it.each([
    ['the active text channel was deleted: the first remaining text channel', [makeChannel({ id: 'channel-1' }), makeChannel({ id: 'voice-1', type: 'voice' })], ['channel-1', 'channel-1']],
    ['no text channel remains: none', [makeChannel({ id: 'voice-1', type: 'voice' })], [null, null]],
    ['the channels are still there: untouched', [makeChannel({ id: 'channel-1' }), makeChannel({ id: 'channel-2' })], ['channel-2', 'channel-2']],
  ] as const)('a layout change of the active server, %s', async (_name, channels, expected) => {
    bundle.channels = [...channels];
    emit('ChannelLayoutChanged', { serverId: 'server-1' });
    await vi.waitFor(() => expect(useServerStore.getState().channels['server-1']).toEqual(channels));
    const { activeTextChannelId, activeChannelId } = useServerStore.getState();
    expect([activeTextChannelId, activeChannelId]).toEqual(expected);
  });

  it('a layout change of another server, or a failed reload, leaves the selection alone', async () => {
    bundle.channels = [];
    emit('ServerUpdated', { serverId: 'server-2' });
    bundle.fail = true;
    emit('ServerRolesChanged', { serverId: 'server-1' });
    await flush();
    expect(useServerStore.getState()).toMatchObject({ activeTextChannelId: 'channel-2', activeChannelId: 'channel-2' });
    expect(useServerStore.getState().channels['server-1']).toHaveLength(3);
  });

  it('a forced move joins the new room only from the room named, and a failed one says so', async () => {
    emit('VoiceChannelMoveRequested', { fromChannelId: 'voice-1', toChannelId: 'voice-2' });
    expect(voice.joinVoiceChannel).not.toHaveBeenCalled();
    useVoiceStore.getState().setActiveChannel('voice-1');
    voice.joinVoiceChannel.mockRejectedValueOnce(new Error('full'));
    emit('VoiceChannelMoveRequested', { fromChannelId: 'voice-1', toChannelId: 'voice-2' });
    expect(voice.joinVoiceChannel).toHaveBeenCalledWith('voice-2');
    await vi.waitFor(() => expect(toasts()).toEqual([['error', 'The voice channel could not be changed.']]));
    expect(console.warn).toHaveBeenCalledWith('[signalr] forced voice move failed', expect.any(Error));
  });

  it('a call invite without names reloads the call and says who calls, in the user\'s language', async () => {
    emit('ConversationVoicePingReceived', { conversationId: 'conversation-1' });
    expect(voice.refreshConversationVoiceParticipants).toHaveBeenCalledWith('conversation-1');
    expect(toasts()).toEqual([['info', 'Unknown is inviting you to voice chat for voice chat']]);
    useSettingsStore.getState().setLocalePreference('tr');
    emit('ConversationVoicePingReceived', { conversationId: 'conversation-1', conversationName: ' Weekend ', actorDisplayName: 'Bob' });
    expect(toasts()[1]).toEqual(['info', 'Bob seni Weekend için sesli sohbete çağırıyor']);
    emit('ConversationVoicePingReceived', { conversationId: 'conversation-1', actorUserId: own });
    expect(toasts()).toHaveLength(2);
  });

  it('a revoked platform access signs the user out', async () => {
    emit('PlatformAccessRevoked', {});
    await vi.waitFor(() => expect(useAuthStore.getState().isAuthenticated).toBe(false));
    expect(voice.stopSignalR).toHaveBeenCalled();
  });
});

describe('a payload with one field of the wrong kind', () => {
  const reaction = { key: '🔥', kind: 'unicode', unicodeEmoji: '🔥', customEmoji: null, count: 2, reactedByCurrentUser: true };
  const attachment = { id: 'a1', fileName: 'a.png', url: '/a.png', contentType: 'image/png', sizeBytes: 5, isImage: true };
  const edited = '2026-01-01T00:05:00.000Z';
  const full = { reactions: [reaction], attachments: [attachment], replyTo: { authorId: other, authorDisplayName: 'Bob', authorAvatarUrl: null, content: 'before', isDeleted: false } };

  // event, a payload the client applies (every field of its reader filled), set-up
  const events: [string, Record<string, unknown>, () => void][] = [
    ['NewMessage', { ...makeMessage({ id: 'm9', authorId: other }), ...full }, () => {}],
    ['MessageUpdated', { ...makeMessage({ id: 'm1', authorId: other, content: 'edited', editedAt: edited }), ...full }, () => {}],
    ['MessageReactionUpdated', { channelId: 'channel-1', messageId: 'm1', reactions: [reaction] }, () => {}],
    ['MessageDeleted', { channelId: 'channel-1', messageId: 'm1' }, () => {}],
    ['TypingStarted', { channelId: 'channel-1', userId: other, username: 'bob', displayName: 'Bob' }, () => {}],
    ['PresenceChanged', { userId: other, status: 'dnd' }, () => {}],
    ['FriendPresenceChanged', { userId: other, status: 'idle' }, () => {}],
    ['UserProfileUpdated', { userId: other, displayName: 'Robert', avatarUrl: null, username: 'rob' }, () => {}],
    ['FriendshipUpdated', { directConversationId: 'conversation-7' }, () => {}],
    ['FriendshipRemoved', { userId: other }, () => {}],
    ['ChannelLayoutChanged', { serverId: 'server-1' }, () => {}],
    ['ServerRolesChanged', { serverId: 'server-1' }, () => {}],
    ['ServerMembersChanged', { serverId: 'server-1' }, () => {}],
    ['ServerUpdated', { serverId: 'server-1' }, () => {}],
    ['ServerRemoved', { serverId: 'server-2' }, () => {}],
    ['ServerMuteStateChanged', { serverId: 'server-1', isMuted: true }, () => {}],
    ['VoiceChannelMoveRequested', { fromChannelId: 'voice-1', toChannelId: 'voice-2' }, () => useVoiceStore.getState().setActiveChannel('voice-1')],
    ['ServerTextMuteStateChanged', { serverId: 'server-1', isTextMuted: true }, () => {}],
    ['ServerTimeoutStateChanged', { serverId: 'server-1', userId: other, timedOutUntil: '2030-01-01T00:00:00.000Z' }, () => {}],
    ['ServerBanStateChanged', { serverId: 'server-1', userId: own, isActive: true }, () => {}],
    ['NotificationCreated', { id: 'n1', type: 'user_tagged', isRead: false }, () => {}],
    ['NotificationCountsUpdated', { unreadCount: 4, channelTagCounts: [{ channelId: 'channel-1', count: 2 }] }, () => useNotificationStore.setState({ unreadCount: 1, channelTagCounts: { 'channel-9': 1 } })],
    ['ConversationUpdated', { conversationId: 'conversation-1' }, () => {}],
    ['ConversationMessageCreated', { ...makeConversationMessage({ id: 'c9', authorId: other }), ...full }, () => {}],
    ['ConversationMessageUpdated', { ...makeConversationMessage({ id: 'c1', content: 'changed', editedAt: edited }), ...full }, () => {}],
    ['ConversationMessageReactionUpdated', { conversationId: 'conversation-1', messageId: 'c1', reactions: [reaction] }, () => {}],
    ['ConversationMessageDeleted', { conversationId: 'conversation-1', messageId: 'c1' }, () => {}],
    ['ConversationTypingStarted', { conversationId: 'conversation-1', userId: other, username: 'bob', displayName: 'Bob' }, () => {}],
    ['VoiceStateChanged', { action: 'joined', channelId: 'voice-1', userId: other, displayName: 'Bob', avatarUrl: null }, () => {}],
    ['ConversationVoiceStateChanged', { action: 'joined', conversationId: 'conversation-1', userId: other, displayName: 'Bob', avatarUrl: null }, () => {}],
    ['ConversationVoicePingReceived', { conversationId: 'conversation-1', conversationName: 'Weekend', actorUserId: other, actorDisplayName: 'Bob' }, () => {}],
  ];

  // Everything a handler may touch: the stores, the requests, the voice subsystem and the server reloads.
  const world = () => ({
    stores: [useChannelMessageStore, useConversationStore, useServerStore, useFriendsStore, useNotificationStore, useReadStateStore, useRealtimeStore, useVoiceStore, useToastStore].map((store) => ({ ...store.getState() })),
    user: useAuthStore.getState().user,
    requests: [...requests],
    voice: Object.values(voice).map((mock) => mock.mock.calls.length),
  });

  it('covers every event that reads a field', () => {
    const readNothing = ['UserBlockUpdated', 'PlatformAccessRevoked'];
    expect(events.map(([event]) => event).sort()).toEqual([...hubEventHandlers.keys()].filter((event) => !readNothing.includes(event)).sort());
  });

  it.each([...hubEventReaders])('%s: each wrong field is mended or makes the payload unreadable, as the notes beside its reader say', (_event, read) => {
    const { done, noted } = wrongFieldOutcomes(read);
    expect(done).toEqual(noted);
  });

  it.each(events.map(([event, payload, arrange]) => [event, payload, arrange] as const))('%s with every field right is applied', async (event, payload, arrange) => {
    arrange();
    const before = world();
    emit(event, payload);
    await flush();
    expect(world()).not.toEqual(before);
    expect(console.warn).not.toHaveBeenCalled();
  });

  // Each field of the payload the event applies, to any depth, with each kind of wrong value.
  const cases = events.flatMap(([event, payload, arrange]) =>
    wrongFieldCases(hubEventReaders.get(event)!).map(({ path, kind, value, kept }) => [event, path.join('.'), kind, kept ? 'applied without it' : 'ignored whole', { path, value, kept, payload, arrange }] as const),
  );

  it.each(cases)('%s with %s %s: %s', async (event, field, _kind, _outcome, { path, value, kept, payload, arrange }) => {
    arrange();
    const before = world();
    const sent = withValueAt(payload, path, value);
    emit(event, sent);
    await flush();
    if (kept) {
      expect(world()).not.toEqual(before);
      expect(console.warn).not.toHaveBeenCalledWith(expect.stringContaining('[signalr] ignored'), expect.anything());
      if (typeof value === 'number') expect(holds(world().stores, value)).toBe(false);
    } else {
      expect(world()).toEqual(before);
      expect(console.warn).toHaveBeenCalledWith(expect.stringContaining(`[signalr] ignored ${event}: ${field.replace(/\.(\d+)/g, '[$1]')}`), sent);
    }
  });

  it('a message without reactions or attachments is mended, not dropped', () => {
    const { reactions: _reactions, attachments: _attachments, ...bare } = makeMessage({ id: 'm9', authorId: other });
    emit('NewMessage', bare);
    expect(channelList().at(-1)).toMatchObject({ id: 'm9', reactions: [], attachments: [] });
  });

  it('a notification is read leniently: a field of the wrong kind reads as nothing', () => {
    emit('NotificationCreated', { id: 'n1', type: 5, title: 42, body: {}, isRead: 'yes', createdAt: [] });
    expect(useNotificationStore.getState().notifications[0]).toMatchObject({ id: 'n1', type: 'system', title: null, body: null, isRead: false });
  });
});
