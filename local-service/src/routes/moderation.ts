// The moderation side of the server settings: the log, the ban list, lifting a
// ban and clearing a timeout. Acting on someone needs the permission and a
// higher place in the role order than theirs (the owner outranks everyone).
import type { Handler, RequestContext } from '../core.js';
import { me, nowIso } from '../core.js';
import { ApiError, ok } from '../http.js';
import type { Permission } from '../access/permissions.js';
import { activeBanOf, logModeration, serverAdminOf } from '../records/serverAdminState.js';
import { outranks } from '../access/roleRules.js';
import { permittedServer } from '../access/routeGuards.js';
import type { ServerRecord, State } from '../records/state.js';
import { memberOf } from '../records/state.js';

const moderatorPermissions: Permission[] = ['ManageRoles', 'KickMembers', 'MuteMembers', 'BanMembers', 'TimeoutMembers'];

const forbiddenCode = 'moderation.forbidden';
const forbiddenText = 'You may not do this in this server.';

function forbidden(): ApiError {
  return new ApiError(403, forbiddenCode, forbiddenText);
}

function moderatedServer(ctx: RequestContext, ...needed: Permission[]): ServerRecord {
  return permittedServer(ctx, needed, forbiddenCode, forbiddenText);
}

const displayNameOf = (state: State, userId: string) => state.users.get(userId)?.displayName ?? 'Unknown user';

const listLogs: Handler = (ctx) => {
  const server = moderatedServer(ctx, ...moderatorPermissions);
  const state = ctx.core.state;
  return ok(
    serverAdminOf(state)
      .logs.filter((entry) => entry.serverId === server.id)
      .map((entry) => ({
        id: entry.id,
        actionType: entry.actionType,
        actorDisplayName: displayNameOf(state, entry.actorId),
        targetDisplayName: displayNameOf(state, entry.targetId),
        reason: entry.reason,
        createdAt: entry.createdAt,
      })),
  );
};

const listBans: Handler = (ctx) => {
  const server = moderatedServer(ctx, ...moderatorPermissions);
  const state = ctx.core.state;
  return ok(
    serverAdminOf(state)
      .bans.filter((ban) => ban.serverId === server.id)
      .map((ban) => ({
        id: ban.id,
        userId: ban.userId,
        username: state.users.get(ban.userId)?.username ?? '',
        displayName: displayNameOf(state, ban.userId),
        actorDisplayName: displayNameOf(state, ban.actorId),
        reason: ban.reason,
        createdAt: ban.createdAt,
        isActive: ban.isActive,
        liftedAt: ban.liftedAt,
      }))
      .reverse(),
  );
};

const liftBan: Handler = (ctx) => {
  const server = moderatedServer(ctx, 'BanMembers');
  const state = ctx.core.state;
  const userId = ctx.params.userId ?? '';
  const actorId = me(ctx).id;
  const ban = activeBanOf(state, server.id, userId);
  if (!ban) throw new ApiError(404, 'moderation.ban_not_found', 'This user is not banned.');
  // A banned user holds no roles here any more; only the owner and self are off limits.
  if (userId === actorId || userId === server.ownerId) throw forbidden();
  const at = nowIso(ctx.core);
  ban.isActive = false;
  ban.liftedAt = at;
  logModeration(state, { serverId: server.id, actionType: 'ban_lifted', actorId, targetId: userId, reason: null, createdAt: at });
  ctx.core.publish('ServerBanStateChanged', { serverId: server.id, userId, isActive: false }, { userIds: [userId] });
  return ok();
};

const clearTimeout: Handler = (ctx) => {
  const server = moderatedServer(ctx, 'TimeoutMembers');
  const state = ctx.core.state;
  const userId = ctx.params.userId ?? '';
  const actorId = me(ctx).id;
  const member = memberOf(state, server.id, userId);
  if (!member) throw new ApiError(404, 'moderation.member_not_found', 'This user is not a member of the server.');
  if (!outranks(state, server, actorId, userId)) throw forbidden();
  member.timedOutUntil = null;
  logModeration(state, { serverId: server.id, actionType: 'timeout_cleared', actorId, targetId: userId, reason: null, createdAt: nowIso(ctx.core) });
  const userIds = [...(state.members.get(server.id)?.keys() ?? [])];
  ctx.core.publish('ServerTimeoutStateChanged', { serverId: server.id, userId, timedOutUntil: null }, { userIds });
  return ok();
};

export const moderationHandlers: Record<string, Handler> = {
  'GET /api/servers/{serverId}/moderation/logs': listLogs,
  'GET /api/servers/{serverId}/bans': listBans,
  'DELETE /api/servers/{serverId}/members/{userId}/ban': liftBan,
  'DELETE /api/servers/{serverId}/members/{userId}/timeout': clearTimeout,
};
