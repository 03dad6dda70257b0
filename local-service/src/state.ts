import { randomUUID } from 'node:crypto';
import type { FixtureServer, FixtureSet, FixtureUser, LegalDocument } from './fixtures.js';
import { hashPassword } from './passwords.js';
import type { Permission } from './permissions.js';
import { permissionCatalog } from './permissions.js';
import { seedInvites } from './inviteState.js';
import { seedSocial } from './socialState.js';
import { seedServerAdmin } from './serverAdminState.js';

export type Presence = 'online' | 'idle' | 'dnd' | 'offline';

export interface UserRecord {
  id: string;
  username: string;
  displayName: string;
  email: string;
  avatarUrl: string | null;
  status: Presence;
  isPlatformAdmin: boolean;
  allowDirectMessagesFromNonFriends: boolean;
  isBot: boolean;
  passwordHash: string;
  createdAt: string;
}

export interface ServerRecord {
  id: string;
  name: string;
  ownerId: string;
  iconUrl: string | null;
  backgroundUrl: string | null;
  createdAt: string;
}

export interface CategoryRecord {
  id: string;
  serverId: string;
  name: string;
  position: number;
}

export interface ChannelRecord {
  id: string;
  serverId: string;
  name: string;
  type: 'text' | 'voice';
  topic: string | null;
  categoryId: string | null;
  position: number;
}

export interface RoleRecord {
  id: string;
  serverId: string;
  name: string;
  position: number;
  colorHex: string | null;
  isSystemDefault: boolean;
  displaySeparately: boolean;
  mentionable: boolean;
  permissions: Permission[];
}

export interface MemberRecord {
  serverId: string;
  userId: string;
  nickname: string | null;
  roleIds: string[];
  isMuted: boolean;
  isTextMuted: boolean;
  timedOutUntil: string | null;
  mentionsEnabled: boolean;
  joinedAt: string;
}

export interface RefreshTokenRecord {
  userId: string;
  /** Tokens rotated from one sign-in share a family; reuse revokes the family. */
  family: string;
  expiresAtMs: number;
  usedAtMs: number | null;
}

export interface HandoffCodeRecord {
  userId: string;
  expiresAtMs: number;
  used: boolean;
}

/** How the service words the platform-wide ban in its error answer. */
export type BanWording = 'tr' | 'en' | 'code-only';

export interface State {
  users: Map<string, UserRecord>;
  servers: Map<string, ServerRecord>;
  categories: Map<string, CategoryRecord>;
  channels: Map<string, ChannelRecord>;
  roles: Map<string, RoleRecord>;
  /** serverId → userId → member */
  members: Map<string, Map<string, MemberRecord>>;
  refreshTokens: Map<string, RefreshTokenRecord>;
  revokedFamilies: Set<string>;
  handoffCodes: Map<string, HandoffCodeRecord>;
  platformBans: Map<string, BanWording>;
  legalDocuments: LegalDocument[];
}

export function emptyState(): State {
  return {
    users: new Map(),
    servers: new Map(),
    categories: new Map(),
    channels: new Map(),
    roles: new Map(),
    members: new Map(),
    refreshTokens: new Map(),
    revokedFamilies: new Set(),
    handoffCodes: new Map(),
    platformBans: new Map(),
    legalDocuments: [],
  };
}

// Fixture passwords are hashed once per process: resets are frequent in tests.
const fixtureHashes = new Map<string, string>();

function fixtureHash(password: string): string {
  let hash = fixtureHashes.get(password);
  if (!hash) {
    hash = hashPassword(password);
    fixtureHashes.set(password, hash);
  }
  return hash;
}

export function addFixtureUser(state: State, user: FixtureUser, createdAt: string): UserRecord {
  const record: UserRecord = {
    id: user.id,
    username: user.username.toLowerCase(),
    displayName: user.displayName,
    email: user.email,
    avatarUrl: null,
    status: 'offline',
    isPlatformAdmin: user.isPlatformAdmin ?? false,
    allowDirectMessagesFromNonFriends: true,
    isBot: user.isBot ?? false,
    passwordHash: fixtureHash(user.password),
    createdAt,
  };
  state.users.set(record.id, record);
  return record;
}

export function addFixtureServer(state: State, server: FixtureServer, createdAt: string): ServerRecord {
  const record: ServerRecord = {
    id: server.id,
    name: server.name,
    ownerId: server.ownerId,
    iconUrl: null,
    backgroundUrl: null,
    createdAt,
  };
  state.servers.set(record.id, record);
  for (const role of server.roles) {
    state.roles.set(role.id, {
      id: role.id,
      serverId: server.id,
      name: role.name,
      position: role.position,
      colorHex: role.colorHex,
      isSystemDefault: role.isSystemDefault ?? false,
      displaySeparately: role.displaySeparately ?? false,
      mentionable: role.mentionable ?? false,
      permissions: [...role.permissions],
    });
  }
  const defaultRole = server.roles.find((role) => role.isSystemDefault);
  const members = new Map<string, MemberRecord>();
  const memberIds = new Set(server.members.map((member) => member.userId));
  if (!memberIds.has(server.ownerId)) server.members.unshift({ userId: server.ownerId });
  for (const member of server.members) {
    const roleIds = [...(defaultRole ? [defaultRole.id] : []), ...(member.roleIds ?? [])];
    members.set(member.userId, {
      serverId: server.id,
      userId: member.userId,
      nickname: member.nickname ?? null,
      roleIds: [...new Set(roleIds)],
      isMuted: false,
      isTextMuted: false,
      timedOutUntil: null,
      mentionsEnabled: true,
      joinedAt: createdAt,
    });
  }
  state.members.set(server.id, members);
  const addChannel = (channel: FixtureServer['channels'][number], categoryId: string | null) => {
    state.channels.set(channel.id, {
      id: channel.id,
      serverId: server.id,
      name: channel.name,
      type: channel.type,
      topic: channel.topic ?? null,
      categoryId,
      position: channel.position,
    });
  };
  for (const channel of server.channels) addChannel(channel, null);
  for (const category of server.categories) {
    state.categories.set(category.id, { id: category.id, serverId: server.id, name: category.name, position: category.position });
    for (const channel of category.channels) addChannel(channel, category.id);
  }
  return record;
}

export function stateFromFixtures(fixtures: FixtureSet, createdAt: string): State {
  const state = emptyState();
  for (const user of fixtures.users) addFixtureUser(state, user, createdAt);
  for (const server of fixtures.servers) addFixtureServer(state, structuredClone(server), createdAt);
  state.legalDocuments = structuredClone(fixtures.legalDocuments);
  seedSocial(state, fixtures.social, createdAt);
  seedInvites(state, fixtures.invites, createdAt);
  seedServerAdmin(state, fixtures.bans, createdAt);
  return state;
}

export function newId(): string {
  return randomUUID();
}

export function findUserByIdentifier(state: State, identifier: string): UserRecord | undefined {
  const wanted = identifier.trim().toLowerCase();
  if (!wanted) return undefined;
  for (const user of state.users.values()) {
    if (user.username === wanted || user.email.toLowerCase() === wanted) return user;
  }
  return undefined;
}

export function memberOf(state: State, serverId: string, userId: string): MemberRecord | undefined {
  return state.members.get(serverId)?.get(userId);
}

/** Server-wide permissions of a user: everything for the owner, else the union of their roles. */
export function serverPermissions(state: State, server: ServerRecord, userId: string): Permission[] {
  if (server.ownerId === userId) return [...permissionCatalog];
  const member = memberOf(state, server.id, userId);
  if (!member) return [];
  const granted = new Set<Permission>();
  for (const roleId of member.roleIds) {
    for (const permission of state.roles.get(roleId)?.permissions ?? []) granted.add(permission);
  }
  if (granted.has('Administrator')) return [...permissionCatalog];
  return permissionCatalog.filter((permission) => granted.has(permission));
}
