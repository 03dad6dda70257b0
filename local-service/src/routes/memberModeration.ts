// What moderators do to members outside voice: hand out roles, put them in
// timeout or lift it, ban them and remove them from the server. The rank rule
// is voice moderation's; roles may be handed out only below the actor's own
// top role (the owner may hand out every one but the default role).
import type { Handler, RequestContext } from '../core.js';
import { me } from '../core.js';
import { ApiError, bodyObject, ok } from '../http.js';
import { memberServer } from '../socialAnswers.js';
import type { ServerRecord, State } from '../state.js';
import { memberOf, serverPermissions } from '../state.js';
import { removeFromServerRooms } from './voice.js';
import { targetMember, topRolePosition } from './voiceModeration.js';

export interface BanEntry {
  userId: string;
  reason: string | null;
  bannedAt: string;
}

const bansByState = new WeakMap<State, Map<string, Map<string, BanEntry>>>();

/** The server's bans by user id. */
export function bansOf(state: State, serverId: string): Map<string, BanEntry> {
  let servers = bansByState.get(state);
  if (!servers) bansByState.set(state, (servers = new Map()));
  let bans = servers.get(serverId);
  if (!bans) servers.set(serverId, (bans = new Map()));
  return bans;
}

function membersChanged(ctx: RequestContext, server: ServerRecord): void {
  ctx.core.publish('ServerMembersChanged', { serverId: server.id }, { serverId: server.id });
}

function reasonOf(value: unknown): string | null {
  if (value === undefined || value === null) return null;
  if (typeof value !== 'string') throw new ApiError(400, 'moderation.reason_invalid', 'The reason must be text.');
  return value.trim() === '' ? null : value.trim();
}

const updateRoles: Handler = (ctx) => {
  const server = memberServer(ctx);
  const state = ctx.core.state;
  const actorId = me(ctx).id;
  const target = memberOf(state, server.id, ctx.params.userId ?? '');
  if (!target) throw new ApiError(404, 'moderation.member_not_found', 'The member could not be found.');
  const roleIds = bodyObject(ctx.body).roleIds;
  if (!Array.isArray(roleIds) || roleIds.some((id) => typeof id !== 'string')) {
    throw new ApiError(400, 'moderation.roles_invalid', 'The roles must be a list of role ids.');
  }
  const owner = server.ownerId === actorId;
  const actor = memberOf(state, server.id, actorId);
  const actorTop = actor ? topRolePosition(state, actor) : 0;
  if (!owner) {
    const mayManage = serverPermissions(state, server, actorId).includes('ManageRoles');
    const self = target.userId === actorId;
    if (!mayManage || target.userId === server.ownerId || (!self && topRolePosition(state, target) >= actorTop)) {
      throw new ApiError(403, 'moderation.forbidden', 'You may not do that to this member.');
    }
  }
  for (const id of roleIds as string[]) {
    const role = state.roles.get(id);
    if (!role || role.serverId !== server.id) {
      throw new ApiError(400, 'moderation.role_not_found', 'One of the roles does not belong to this server.');
    }
  }
  // The default role is everyone's: it stays as it was, whether the list names it or not.
  const isDefault = (id: string) => state.roles.get(id)?.isSystemDefault ?? false;
  const wanted = [...target.roleIds.filter(isDefault), ...new Set((roleIds as string[]).filter((id) => !isDefault(id)))];
  // Only the roles that change must lie below the actor: the others stay as they were.
  const changed = [...wanted.filter((id) => !target.roleIds.includes(id)), ...target.roleIds.filter((id) => !wanted.includes(id))];
  if (!owner && changed.some((id) => (state.roles.get(id)?.position ?? 0) >= actorTop)) {
    throw new ApiError(403, 'moderation.role_forbidden', 'You may only hand out roles below your own.');
  }
  target.roleIds = wanted;
  membersChanged(ctx, server);
  return ok();
};

const applyTimeout: Handler = (ctx) => {
  const { server, target } = targetMember(ctx, 'TimeoutMembers');
  const body = bodyObject(ctx.body);
  const now = ctx.core.clock.nowMs();
  let untilMs: number;
  if (typeof body.untilUtc === 'string' && body.untilUtc !== '') {
    untilMs = Date.parse(body.untilUtc);
    if (!Number.isFinite(untilMs) || untilMs <= now) {
      throw new ApiError(400, 'moderation.timeout_invalid', 'The timeout must end in the future.');
    }
  } else if (typeof body.durationMinutes === 'number' && Number.isInteger(body.durationMinutes) && body.durationMinutes > 0) {
    untilMs = now + body.durationMinutes * 60_000;
  } else {
    throw new ApiError(400, 'moderation.timeout_invalid', 'Give a duration in minutes or an end time.');
  }
  reasonOf(body.reason);
  target.timedOutUntil = new Date(untilMs).toISOString();
  membersChanged(ctx, server);
  return ok({ userId: target.userId, timedOutUntil: target.timedOutUntil });
};

const clearTimeout: Handler = (ctx) => {
  const { server, target } = targetMember(ctx, 'TimeoutMembers');
  target.timedOutUntil = null;
  membersChanged(ctx, server);
  return ok();
};

function removeMember(ctx: RequestContext, server: ServerRecord, userId: string): void {
  removeFromServerRooms(ctx, server.id, userId);
  ctx.core.state.members.get(server.id)?.delete(userId);
  ctx.core.publish('ServerRemoved', { serverId: server.id }, { userIds: [userId] });
  membersChanged(ctx, server);
}

const applyBan: Handler = (ctx) => {
  const { server, target } = targetMember(ctx, 'BanMembers');
  const body = bodyObject(ctx.body);
  if (body.isActive !== true) throw new ApiError(400, 'moderation.ban_state_invalid', 'A ban must be active.');
  bansOf(ctx.core.state, server.id).set(target.userId, {
    userId: target.userId,
    reason: reasonOf(body.reason),
    bannedAt: new Date(ctx.core.clock.nowMs()).toISOString(),
  });
  removeMember(ctx, server, target.userId);
  return ok();
};

const kick: Handler = (ctx) => {
  const { server, target } = targetMember(ctx, 'KickMembers');
  removeMember(ctx, server, target.userId);
  return ok();
};

export const memberModerationHandlers: Record<string, Handler> = {
  'PUT /api/servers/{serverId}/members/{userId}/roles': updateRoles,
  'PUT /api/servers/{serverId}/members/{userId}/timeout': applyTimeout,
  'DELETE /api/servers/{serverId}/members/{userId}/timeout': clearTimeout,
  'PUT /api/servers/{serverId}/members/{userId}/ban': applyBan,
  'DELETE /api/servers/{serverId}/members/{userId}': kick,
};
