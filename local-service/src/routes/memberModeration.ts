// What moderators do to members outside voice: hand out roles, put them in
// timeout, ban them and remove them from the server. The rank rule is voice
// moderation's; roles are handed out by the rule of editing them: only below
// the actor's own top role and never with a permission the actor lacks (the
// owner may hand out every one but the default role). Every action but the
// roles goes to the moderation log; bans live with the log, where the bans
// tab reads and lifts them.
import type { Handler, RequestContext } from '../core.js';
import { me, nowIso } from '../core.js';
import { ApiError, bodyObject, ok } from '../http.js';
import { mayEditRole, roleActor, unheldPermissions } from '../access/roleRules.js';
import { serverAdminOf } from '../records/serverAdminState.js';
import { memberServer } from '../access/routeGuards.js';
import type { ServerRecord } from '../records/state.js';
import { memberOf, newId, serverPermissions } from '../records/state.js';
import { logAction } from './moderationLog.js';
import { removeFromServerRooms } from './voice.js';
import { targetMember, topRolePosition } from './voiceModeration.js';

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
  // Only the roles that change must be the actor's to edit: the others stay as they were.
  const added = wanted.filter((id) => !target.roleIds.includes(id));
  const changed = [...added, ...target.roleIds.filter((id) => !wanted.includes(id))];
  const rules = roleActor(state, server, actorId);
  const grants = added.flatMap((id) => state.roles.get(id)!.permissions);
  if (!owner && (changed.some((id) => !mayEditRole(rules, state.roles.get(id)!)) || unheldPermissions(rules, grants).length > 0)) {
    throw new ApiError(403, 'moderation.role_forbidden', 'You may only hand out roles below your own, with permissions you hold.');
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
  const reason = reasonOf(body.reason);
  target.timedOutUntil = new Date(untilMs).toISOString();
  logAction(ctx, server, 'timeout', target.userId, reason);
  membersChanged(ctx, server);
  return ok({ userId: target.userId, timedOutUntil: target.timedOutUntil });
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
  const reason = reasonOf(body.reason);
  serverAdminOf(ctx.core.state).bans.push({
    id: newId(),
    serverId: server.id,
    userId: target.userId,
    actorId: me(ctx).id,
    reason,
    createdAt: nowIso(ctx.core),
    isActive: true,
    liftedAt: null,
  });
  logAction(ctx, server, 'ban', target.userId, reason);
  removeMember(ctx, server, target.userId);
  return ok();
};

const kick: Handler = (ctx) => {
  const { server, target } = targetMember(ctx, 'KickMembers');
  logAction(ctx, server, 'kick', target.userId, null);
  removeMember(ctx, server, target.userId);
  return ok();
};

export const memberModerationHandlers: Record<string, Handler> = {
  'PUT /api/servers/{serverId}/members/{userId}/roles': updateRoles,
  'PUT /api/servers/{serverId}/members/{userId}/timeout': applyTimeout,
  'PUT /api/servers/{serverId}/members/{userId}/ban': applyBan,
  'DELETE /api/servers/{serverId}/members/{userId}': kick,
};
