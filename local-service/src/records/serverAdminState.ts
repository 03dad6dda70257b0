// What server moderators keep besides roles and members: bans, the moderation
// log and the server's custom emojis. Kept on the State object like invites,
// so a reset starts them over too.
import type { State } from './state.js';
import { newId } from './state.js';

interface BanRecord {
  id: string;
  serverId: string;
  userId: string;
  actorId: string;
  reason: string | null;
  createdAt: string;
  isActive: boolean;
  liftedAt: string | null;
}

interface ModerationLogRecord {
  id: string;
  serverId: string;
  actionType: string;
  actorId: string;
  targetId: string;
  reason: string | null;
  createdAt: string;
}

export interface EmojiRecord {
  id: string;
  serverId: string;
  name: string;
  imageUrl: string;
  objectKey: string;
  isAnimated: boolean;
  creatorId: string;
  createdAt: string;
}

interface ServerAdminData {
  bans: BanRecord[];
  logs: ModerationLogRecord[];
  emojis: EmojiRecord[];
}

declare module './state.js' {
  interface State {
    serverAdmin?: ServerAdminData;
  }
}

export function serverAdminOf(state: State): ServerAdminData {
  state.serverAdmin ??= { bans: [], logs: [], emojis: [] };
  return state.serverAdmin;
}

/** Appends a log entry; the log reads newest first. */
export function logModeration(state: State, entry: Omit<ModerationLogRecord, 'id'>): void {
  serverAdminOf(state).logs.unshift({ id: newId(), ...entry });
}

/** The active ban of a user in a server, if any. */
export function activeBanOf(state: State, serverId: string, userId: string): BanRecord | undefined {
  return serverAdminOf(state).bans.find((ban) => ban.serverId === serverId && ban.userId === userId && ban.isActive);
}

/** Bans in fixtures; the lifted ones are lifted an hour after they were made. */
export interface BanFixture {
  serverId: string;
  userId: string;
  actorId: string;
  reason?: string | null;
  lifted?: boolean;
}

export function seedServerAdmin(state: State, bans: readonly BanFixture[] | undefined, createdAt: string): void {
  const data = serverAdminOf(state);
  for (const entry of bans ?? []) {
    if (!state.servers.has(entry.serverId) || !state.users.has(entry.userId) || !state.users.has(entry.actorId)) continue;
    const liftedAt = entry.lifted ? new Date(Date.parse(createdAt) + 3_600_000).toISOString() : null;
    const reason = entry.reason ?? null;
    data.bans.push({ id: newId(), serverId: entry.serverId, userId: entry.userId, actorId: entry.actorId, reason, createdAt, isActive: !entry.lifted, liftedAt });
    logModeration(state, { serverId: entry.serverId, actionType: 'ban', actorId: entry.actorId, targetId: entry.userId, reason, createdAt });
  }
}
