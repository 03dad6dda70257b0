import { create } from 'zustand';
import type { Channel,
  ChannelCategory,
  MemberDirectoryPage,
  Presence,
  Role,
  Server,
  ServerMember,
  SlashCommand, UserLabel } from '../records';
import { registerSessionReset } from '../session/resetRegistry';
import { definedFields, listOf, mapValues, mapWhere, mergeFields, omitKey, setKey, updateKey, type IdMap } from './collections';

/** How far the members panel has paged through a server's member directory. */
export interface MemberDirectoryState {
  /** Null at the end of the directory. */
  nextCursor: string | null;
  loading: boolean;
}

/** A user's new name or picture, as profile events carry them. */
export interface MemberProfileChanges {
  displayName?: UserLabel;
  avatarUrl?: string | null;
  username?: UserLabel;
}

export interface ServerStoreFields {
  /** The user's servers, in the order set or added (the dock's order). */
  servers: Server[];
  activeServerId: string | null;
  categories: IdMap<ChannelCategory[]>;
  /** Text and voice channels. */
  channels: IdMap<Channel[]>;
  /** The full member list. */
  members: IdMap<ServerMember[]>;
  /** Members loaded page by page for the members panel. */
  memberDirectory: IdMap<ServerMember[]>;
  memberDirectoryState: IdMap<MemberDirectoryState>;
  roles: IdMap<Role[]>;
  commands: IdMap<SlashCommand[]>;
  /** The selected channel, text or voice. */
  activeChannelId: string | null;
  /** The text channel whose chat is shown. */
  activeTextChannelId: string | null;
}

interface ServerStoreActions {
  setServers: (servers: Server[]) => void;
  /** Callers check first that the id is not listed. */
  addServer: (server: Server) => void;
  updateServer: (server: Server) => void;
  removeServer: (serverId: string) => void;
  setActiveServer: (serverId: string) => void;
  setCategories: (serverId: string, categories: ChannelCategory[]) => void;
  addCategory: (category: ChannelCategory) => void;
  setChannels: (serverId: string, channels: Channel[]) => void;
  addChannel: (channel: Channel) => void;
  setMembers: (serverId: string, members: ServerMember[]) => void;
  setMemberDirectoryPage: (serverId: string, page: MemberDirectoryPage) => void;
  appendMemberDirectoryPage: (serverId: string, page: MemberDirectoryPage) => void;
  setMemberDirectoryLoading: (serverId: string, loading: boolean) => void;
  setRoles: (serverId: string, roles: Role[]) => void;
  setCommands: (serverId: string, commands: SlashCommand[]) => void;
  updateMemberRoles: (serverId: string, userId: string, roleIds: string[]) => void;
  updateMemberMute: (serverId: string, userId: string, isMuted: boolean) => void;
  updateMemberTextMute: (serverId: string, userId: string, isTextMuted: boolean) => void;
  updateMemberTimeout: (serverId: string, userId: string, timedOutUntil: string | null) => void;
  updateMemberMentionsEnabled: (serverId: string, userId: string, mentionsEnabled: boolean) => void;
  setActiveChannel: (channelId: string | null) => void;
  setActiveTextChannel: (channelId: string | null) => void;
  /** Across every server's member list and directory. */
  updateMemberStatus: (userId: string, status: Presence) => void;
  /** Across every server's member list and directory. */
  updateMemberProfile: (userId: string, changes: MemberProfileChanges) => void;
  reset: () => void;
}

export type ServerState = ServerStoreFields & ServerStoreActions;

export function initialServerFields(): ServerStoreFields {
  return {
    servers: [],
    activeServerId: null,
    categories: {},
    channels: {},
    members: {},
    memberDirectory: {},
    memberDirectoryState: {},
    roles: {},
    commands: {},
    activeChannelId: null,
    activeTextChannelId: null,
  };
}

/**
 * The stored directory with a page merged in: a member already listed is
 * replaced where it stands, new ones are appended in page order. An empty page
 * gives the stored list itself.
 */
export function mergeDirectoryMembers(stored: readonly ServerMember[], incoming: readonly ServerMember[]): ServerMember[] {
  if (incoming.length === 0) return stored as ServerMember[];
  const result = stored.slice();
  const indexByUser = new Map<string, number>();
  result.forEach((member, index) => indexByUser.set(member.userId, index));
  for (const member of incoming) {
    const index = indexByUser.get(member.userId);
    if (index === undefined) {
      indexByUser.set(member.userId, result.length);
      result.push(member);
    } else {
      result[index] = member;
    }
  }
  return result;
}

/** The id of the server's first text channel in its stored list, or null. */
export function firstTextChannelId(channels: readonly Channel[] | undefined): string | null {
  return channels?.find((channel) => channel.type === 'text')?.id ?? null;
}

type MemberMaps = Pick<ServerStoreFields, 'members' | 'memberDirectory'>;

/** One server's member list and directory with the user's entries updated. */
function updateServerMember(state: MemberMaps, serverId: string, userId: string, changes: Partial<ServerMember>): MemberMaps {
  const update = (list: ServerMember[]) =>
    mapWhere(list, (member) => member.userId === userId, (member) => mergeFields(member, changes));
  return {
    members: updateKey(state.members, serverId, update),
    memberDirectory: updateKey(state.memberDirectory, serverId, update),
  };
}

/** Every server's member list and directory with the user's entries updated. */
function updateMemberEverywhere(state: MemberMaps, userId: string, changes: Partial<ServerMember>): MemberMaps {
  const update = (list: ServerMember[]) =>
    mapWhere(list, (member) => member.userId === userId, (member) => mergeFields(member, changes));
  return {
    members: mapValues(state.members, update),
    memberDirectory: mapValues(state.memberDirectory, update),
  };
}

export const useServerStore = create<ServerState>()((set) => ({
  ...initialServerFields(),

  setServers: (servers) => set({ servers }),

  addServer: (server) => set((state) => ({ servers: [...state.servers, server] })),

  updateServer: (server) =>
    set((state) => {
      const servers = mapWhere(state.servers, (listed) => listed.id === server.id, () => server);
      return servers === state.servers ? state : { servers };
    }),

  removeServer: (serverId) =>
    set((state) => {
      const wasActive = state.activeServerId === serverId;
      return {
        servers: state.servers.filter((server) => server.id !== serverId),
        categories: omitKey(state.categories, serverId),
        channels: omitKey(state.channels, serverId),
        members: omitKey(state.members, serverId),
        memberDirectory: omitKey(state.memberDirectory, serverId),
        memberDirectoryState: omitKey(state.memberDirectoryState, serverId),
        roles: omitKey(state.roles, serverId),
        commands: omitKey(state.commands, serverId),
        ...(wasActive ? { activeServerId: null, activeChannelId: null, activeTextChannelId: null } : {}),
      };
    }),

  setActiveServer: (serverId) =>
    set((state) => {
      const channelId = firstTextChannelId(state.channels[serverId]);
      return { activeServerId: serverId, activeChannelId: channelId, activeTextChannelId: channelId };
    }),

  setCategories: (serverId, categories) => set((state) => ({ categories: setKey(state.categories, serverId, categories) })),

  addCategory: (category) =>
    set((state) => ({
      categories: setKey(state.categories, category.serverId, [...listOf(state.categories, category.serverId), category]),
    })),

  setChannels: (serverId, channels) => set((state) => ({ channels: setKey(state.channels, serverId, channels) })),

  addChannel: (channel) =>
    set((state) => ({
      channels: setKey(state.channels, channel.serverId, [...listOf(state.channels, channel.serverId), channel]),
    })),

  setMembers: (serverId, members) => set((state) => ({ members: setKey(state.members, serverId, members) })),

  setMemberDirectoryPage: (serverId, page) =>
    set((state) => ({
      memberDirectory: setKey(state.memberDirectory, serverId, page.members),
      memberDirectoryState: setKey(state.memberDirectoryState, serverId, { nextCursor: page.nextCursor, loading: false }),
    })),

  appendMemberDirectoryPage: (serverId, page) =>
    set((state) => {
      const stored = listOf(state.memberDirectory, serverId);
      const merged = mergeDirectoryMembers(stored, page.members);
      return {
        memberDirectory: merged === stored && Object.hasOwn(state.memberDirectory, serverId)
          ? state.memberDirectory
          : setKey(state.memberDirectory, serverId, merged),
        memberDirectoryState: setKey(state.memberDirectoryState, serverId, { nextCursor: page.nextCursor, loading: false }),
      };
    }),

  setMemberDirectoryLoading: (serverId, loading) =>
    set((state) => ({
      memberDirectoryState: setKey(state.memberDirectoryState, serverId, {
        nextCursor: state.memberDirectoryState[serverId]?.nextCursor ?? null,
        loading,
      }),
    })),

  setRoles: (serverId, roles) => set((state) => ({ roles: setKey(state.roles, serverId, roles) })),

  setCommands: (serverId, commands) => set((state) => ({ commands: setKey(state.commands, serverId, commands) })),

  updateMemberRoles: (serverId, userId, roleIds) => set((state) => updateServerMember(state, serverId, userId, { roleIds })),

  updateMemberMute: (serverId, userId, isMuted) => set((state) => updateServerMember(state, serverId, userId, { isMuted })),

  updateMemberTextMute: (serverId, userId, isTextMuted) =>
    set((state) => updateServerMember(state, serverId, userId, { isTextMuted })),

  updateMemberTimeout: (serverId, userId, timedOutUntil) =>
    set((state) => updateServerMember(state, serverId, userId, { timedOutUntil })),

  updateMemberMentionsEnabled: (serverId, userId, mentionsEnabled) =>
    set((state) => updateServerMember(state, serverId, userId, { mentionsEnabled })),

  setActiveChannel: (channelId) => set({ activeChannelId: channelId }),

  setActiveTextChannel: (channelId) => set({ activeTextChannelId: channelId }),

  updateMemberStatus: (userId, status) => set((state) => updateMemberEverywhere(state, userId, { status })),

  updateMemberProfile: (userId, changes) =>
    set((state) => updateMemberEverywhere(state, userId, definedFields(changes) as Partial<ServerMember>)),

  reset: () => set(initialServerFields()),
}));

registerSessionReset('servers', () => useServerStore.getState().reset());
