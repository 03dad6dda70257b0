// Server invites: codes that let someone join a server, some with an expiry or
// a use limit. Kept on the State object like the social data, so a reset
// starts them over too.
import { randomBytes } from 'node:crypto';
import type { State } from './state.js';
import { newId } from './state.js';

export interface InviteRecord {
  id: string;
  code: string;
  serverId: string;
  creatorId: string;
  createdAt: string;
  expiresAt: string | null;
  maxUses: number | null;
  useCount: number;
}

declare module './state.js' {
  interface State {
    invites?: Map<string, InviteRecord>;
  }
}

/** Invites by code, created empty where a state has none yet. */
export function invitesOf(state: State): Map<string, InviteRecord> {
  state.invites ??= new Map();
  return state.invites;
}

/** Times in fixtures are minutes from the moment the state is built (negative: in the past). */
export interface InviteFixture {
  code: string;
  serverId: string;
  creatorId: string;
  expiresInMinutes?: number | null;
  maxUses?: number | null;
  useCount?: number;
}

const minutesFrom = (iso: string, minutes: number) => new Date(Date.parse(iso) + minutes * 60_000).toISOString();

/** Seeds invites; those naming a server or user the state lacks are left out. */
export function seedInvites(state: State, fixtures: readonly InviteFixture[] | undefined, createdAt: string): void {
  const invites = invitesOf(state);
  for (const entry of fixtures ?? []) {
    if (!state.servers.has(entry.serverId) || !state.users.has(entry.creatorId)) continue;
    invites.set(entry.code, {
      id: newId(),
      code: entry.code,
      serverId: entry.serverId,
      creatorId: entry.creatorId,
      createdAt,
      expiresAt: entry.expiresInMinutes == null ? null : minutesFrom(createdAt, entry.expiresInMinutes),
      maxUses: entry.maxUses ?? null,
      useCount: entry.useCount ?? 0,
    });
  }
}

// Capitals and digits without the look-alikes (0/O, 1/I): the client shows codes
// in capitals, so a code someone reads out and types again must not depend on case.
const codeAlphabet = 'ABCDEFGHJKLMNPQRSTUVWXYZ23456789';
const inviteCodeLength = 8;

/** A code no invite of the state has yet. */
export function newInviteCode(state: State): string {
  const invites = invitesOf(state);
  for (;;) {
    const code = [...randomBytes(inviteCodeLength)].map((byte) => codeAlphabet[byte % codeAlphabet.length]).join('');
    if (!invites.has(code)) return code;
  }
}

export function isExpired(invite: InviteRecord, nowIso: string): boolean {
  return invite.expiresAt !== null && invite.expiresAt <= nowIso;
}

export function isUsedUp(invite: InviteRecord): boolean {
  return invite.maxUses !== null && invite.useCount >= invite.maxUses;
}
