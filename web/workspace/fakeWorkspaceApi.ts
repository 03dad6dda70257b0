// A fake REST API for the workspace's tests, over a small world of servers,
// channels, members and conversations, with every operation a spy. It imports
// nothing of the client but types, so module mocks can load it safely.
import { AxiosError, AxiosHeaders } from 'axios';
import { vi } from 'vitest';
import type { NotificationCenter } from '../core/api';
import type { IdMap } from '../core/stores/collections';
import type { Channel, ConversationSummary, FriendsOverview, InvitePreview, Server, ServerMember } from '../core/records';

export interface FakeWorld {
  servers: Server[];
  channels: IdMap<Channel[]>;
  members: IdMap<ServerMember[]>;
  conversations: ConversationSummary[];
  overview: FriendsOverview;
  center: NotificationCenter;
  invites: Record<string, InvitePreview>;
}

function emptyWorld(): FakeWorld {
  return {
    servers: [],
    channels: {},
    members: {},
    conversations: [],
    overview: { friends: [], incomingRequests: [], outgoingRequests: [], blockedUsers: [], blockedByUsers: [] },
    center: { notifications: [], channelTagCounts: {}, unreadCount: 0 },
    invites: {},
  };
}

/** A failed REST call as axios reports it, with the service's error code. */
export function apiError(status: number, code?: string): AxiosError {
  const config = { headers: new AxiosHeaders() };
  const data = code ? { code, message: 'not for the user' } : {};
  return new AxiosError('Request failed', 'ERR_BAD_REQUEST', config, {}, { status, statusText: '', data, headers: {}, config });
}

let world = emptyWorld();

const find = <T,>(value: T | undefined, what: string): T => {
  if (value === undefined) throw apiError(404, `${what}.not_found`);
  return value;
};

function defaults() {
  return {
    serverApi: {
      getAll: async () => world.servers,
      getServer: async (id: string) => find(world.servers.find((server) => server.id === id), 'server'),
      getChannelCategories: async () => [],
      getChannels: async (id: string) => world.channels[id] ?? [],
      getMembers: async (id: string) => world.members[id] ?? [],
      getMemberDirectoryPage: async (id: string, _cursor?: string | null) => ({ members: world.members[id] ?? [], nextCursor: null as string | null }),
      getChannelReadStates: async () => [],
      getRoles: async () => [],
      getCommands: async () => [],
      getVoiceState: async () => [],
      sendDirectInvite: async (_serverId: string, _body: { targetUserId: string }) => ({
        invite: { id: 'invite-1', code: 'code-1', expiresAt: null, maxUses: null, useCount: 0, createdAt: '', creatorDisplayName: '' },
        conversationId: 'dm-new',
      }),
    },
    notificationApi: {
      getCenter: async () => world.center,
      markChannelAsRead: async (_channelId: string) => {},
    },
    friendsApi: {
      getOverview: async () => world.overview,
      blockUser: async (_userId: string) => ({}),
      unblockUser: async (_userId: string) => {},
    },
    conversationApi: {
      getAll: async () => world.conversations,
      getConversation: async (id: string) => find(world.conversations.find((entry) => entry.id === id), 'conversations'),
      getVoiceParticipants: async (_id: string) => [] as Array<{ userId: string; displayName: string; avatarUrl: string | null }>,
      createGroupConversation: async (body: { memberUserIds: string[]; name?: string }): Promise<ConversationSummary> => ({
        id: 'group-new',
        type: 'group',
        name: body.name ?? null,
        members: [],
        lastMessage: null,
        lastMessageAt: null,
        updatedAt: '2026-02-01T00:00:00.000Z',
      }),
    },
    inviteApi: {
      get: async (code: string) => find(world.invites[code], 'invites'),
      join: async (_code: string): Promise<Server> => {
        throw apiError(404, 'invites.not_found');
      },
    },
  };
}

type Spied<T> = { [G in keyof T]: { [F in keyof T[G]]: T[G][F] extends (...args: infer A) => infer R ? ReturnType<typeof vi.fn<(...args: A) => R>> : never } };

function spyAll<T extends Record<string, Record<string, (...args: never[]) => unknown>>>(groups: T): Spied<T> {
  const spied: Record<string, Record<string, unknown>> = {};
  for (const [group, operations] of Object.entries(groups)) {
    spied[group] = {};
    for (const [name, operation] of Object.entries(operations)) spied[group]![name] = vi.fn(operation);
  }
  return spied as Spied<T>;
}

/** The API groups the workspace calls; `vi.mock('../core/api')` (or the page's path) hands these out. */
export const fakeApi = spyAll(defaults());

/** Every spy back to the world's answers; the world replaced by the given parts. */
export function resetFakeApi(parts: Partial<FakeWorld> = {}): FakeWorld {
  world = { ...emptyWorld(), ...parts };
  const fresh = defaults() as unknown as Record<string, Record<string, (...args: unknown[]) => unknown>>;
  for (const [group, operations] of Object.entries(fakeApi as unknown as Record<string, Record<string, ReturnType<typeof vi.fn>>>)) {
    for (const [name, spy] of Object.entries(operations)) {
      spy.mockReset();
      spy.mockImplementation(fresh[group]![name]!);
    }
  }
  return world;
}

/** The hub's operations as spies; the page test mocks the realtime module with these. */
export const fakeHub = {
  startSignalR: vi.fn(async () => {}),
  stopSignalR: vi.fn(async () => {}),
  restartSignalR: vi.fn(async () => {}),
  joinServer: vi.fn(async (_serverId: string) => {}),
  leaveServer: vi.fn(async (_serverId: string) => {}),
  joinChannel: vi.fn(async (_channelId: string) => {}),
  leaveChannel: vi.fn(async (_channelId: string) => {}),
  joinConversation: vi.fn(async (_conversationId: string) => {}),
  leaveConversation: vi.fn(async (_conversationId: string) => {}),
  sendTyping: vi.fn(async (_channelId: string) => {}),
  sendConversationTyping: vi.fn(async (_conversationId: string) => {}),
  trackTyping: vi.fn(),
  createTypingThrottle: vi.fn(),
  typingSignalIntervalMs: 2_000,
  hubEventHandlers: new Map(),
  registerHubHandlers: vi.fn(),
};
