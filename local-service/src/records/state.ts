import { randomUUID } from 'node:crypto';
import type { Permission } from '../access/permissions.js';
import { permissionCatalog } from '../access/permissions.js';

export interface LegalDocument {
  slug: string;
  version: string;
  requiredForRegistration: boolean;
  title: string;
  summary: string;
  updatedAt: string;
  eyebrow: string;
  sections: Array<{ title: string; paragraphs?: string[]; bullets?: string[] }>;
}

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

interface RefreshTokenRecord {
  userId: string;
  /** Tokens rotated from one sign-in share a family; reuse revokes the family. */
  family: string;
  expiresAtMs: number;
  usedAtMs: number | null;
}

interface HandoffCodeRecord {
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

/** The member's nickname; null for none, and for a stored value that is no text, which no answer may carry. */
export function memberNickname(member: MemberRecord | undefined): string | null {
  return typeof member?.nickname === 'string' ? member.nickname : null;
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
