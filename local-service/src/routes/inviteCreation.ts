// Creating a server invite: a day-long one for anyone who may invite, a
// permanent one only for those who also manage invites. Optionally limited to
// a number of uses.
import type { Handler } from '../core.js';
import { me, nowIso } from '../core.js';
import { ApiError, bodyObject, ok } from '../http.js';
import type { InviteRecord } from '../records/inviteState.js';
import { invitesOf, newInviteCode } from '../records/inviteState.js';
import { memberServer } from '../access/routeGuards.js';
import { newId, serverPermissions } from '../records/state.js';
import { inviteAnswer } from './invites.js';

const defaultInviteLifetimeHours = 24;
const maxInviteLifetimeHours = 24 * 30;
const maxInviteUses = 1_000;

function lifetimeHours(body: Record<string, unknown>): number | null {
  if (body.isUnlimited === true) return null;
  const hours = body.expiresInHours ?? defaultInviteLifetimeHours;
  if (typeof hours !== 'number' || !Number.isInteger(hours) || hours < 1 || hours > maxInviteLifetimeHours) {
    throw new ApiError(400, 'invites.expiry_invalid', `An invite lasts between 1 and ${maxInviteLifetimeHours} hours.`);
  }
  return hours;
}

function useLimit(body: Record<string, unknown>): number | null {
  const { maxUses } = body;
  if (maxUses === undefined || maxUses === null || maxUses === 0) return null;
  if (typeof maxUses !== 'number' || !Number.isInteger(maxUses) || maxUses < 0 || maxUses > maxInviteUses) {
    throw new ApiError(400, 'invites.max_uses_invalid', `An invite allows between 1 and ${maxInviteUses} uses.`);
  }
  return maxUses;
}

const createInvite: Handler = (ctx) => {
  const state = ctx.core.state;
  const creator = me(ctx);
  const server = memberServer(ctx);
  const granted = serverPermissions(state, server, creator.id);
  if (!granted.includes('CreateInvites')) throw new ApiError(403, 'invites.forbidden', 'You may not create invites for this server.');
  const body = ctx.body === undefined || ctx.body === null ? {} : bodyObject(ctx.body);
  const hours = lifetimeHours(body);
  if (hours === null && !granted.includes('ManageInvites')) {
    throw new ApiError(403, 'invites.permanent_forbidden', 'Only those who manage invites may create permanent ones.');
  }
  const invite: InviteRecord = {
    id: newId(),
    code: newInviteCode(state),
    serverId: server.id,
    creatorId: creator.id,
    createdAt: nowIso(ctx.core),
    expiresAt: hours === null ? null : new Date(ctx.core.clock.nowMs() + hours * 3_600_000).toISOString(),
    maxUses: useLimit(body),
    useCount: 0,
  };
  invitesOf(state).set(invite.code, invite);
  return ok(inviteAnswer(state, invite));
};

export const inviteCreationHandlers: Record<string, Handler> = {
  'POST /api/servers/{serverId}/invites': createInvite,
};
