// The permission overrides of a category or a channel, read and replaced as a
// whole. A category's rules live under /categories/, a channel's under
// /channels/. The service checks every rule before it keeps any of them, and
// a channel's rules are out of reach of whoever cannot see the channel.
import type { Handler, RequestContext } from '../core.js';
import { me } from '../core.js';
import { ApiError, bodyObject, isObject, ok } from '../http.js';
import { ruleChanges, ruleRefusal } from '../access/overrideRules.js';
import type { OverrideRecord, OverrideTargetType } from '../access/overrideState.js';
import { overrideAnswer, overridesOf } from '../access/overrideState.js';
import type { Permission } from '../access/permissions.js';
import { permissionCatalog } from '../access/permissions.js';
import { roleActor } from '../access/roleRules.js';
import { categoryInReach, channelInReach } from '../access/routeGuards.js';
import type { ServerRecord } from '../records/state.js';
import { memberOf, newId } from '../records/state.js';
import { announceStructureChanged, channelEditableServer } from './channelStructure.js';

type Resource = 'channel' | 'category';

function invalid(message: string): ApiError {
  return new ApiError(400, 'channels.overrides_invalid', message);
}

/** The route's channel or category, and what the caller may do under its rules. */
function resourceOf(ctx: RequestContext, server: ServerRecord, resource: Resource): { id: string; held: Permission[] } {
  if (resource === 'channel') {
    const { channel, held } = channelInReach(ctx, server);
    return { id: channel.id, held };
  }
  const { category, held } = categoryInReach(ctx, server);
  return { id: category.id, held };
}

const knownPermissions = new Set<string>(permissionCatalog);

function permissionList(value: unknown, what: string): Permission[] {
  if (!Array.isArray(value)) throw invalid(`Every rule needs a list of ${what} permissions.`);
  for (const name of value) {
    if (typeof name !== 'string' || !knownPermissions.has(name)) throw invalid(`${String(name)} is not a permission.`);
  }
  return [...new Set(value as Permission[])];
}

function ruleOf(ctx: RequestContext, server: ServerRecord, entry: unknown): OverrideRecord {
  const state = ctx.core.state;
  if (!isObject(entry)) throw invalid('Every rule is an object.');
  const targetType = entry.targetType as OverrideTargetType;
  if (targetType !== 'Everyone' && targetType !== 'Role' && targetType !== 'Member') throw invalid('A rule concerns Everyone, a Role or a Member.');
  const targetRoleId = targetType === 'Role' ? entry.targetRoleId : null;
  const targetUserId = targetType === 'Member' ? entry.targetUserId : null;
  if (targetType === 'Role') {
    const role = typeof targetRoleId === 'string' ? state.roles.get(targetRoleId) : undefined;
    if (!role || role.serverId !== server.id) throw invalid('A role rule needs one of this server\'s roles.');
  }
  if (targetType === 'Member' && (typeof targetUserId !== 'string' || !memberOf(state, server.id, targetUserId))) {
    throw invalid('A member rule needs a member of this server.');
  }
  const allowPermissions = permissionList(entry.allowPermissions, 'allowed');
  const denyPermissions = permissionList(entry.denyPermissions, 'denied');
  if (allowPermissions.some((permission) => denyPermissions.includes(permission))) {
    throw invalid('A rule cannot both allow and deny one permission.');
  }
  return {
    id: newId(),
    targetType,
    targetRoleId: targetRoleId as string | null,
    targetUserId: targetUserId as string | null,
    allowPermissions,
    denyPermissions,
  };
}

const overrideEditors: Permission[] = ['EditChannels', 'ManageRoles'];

const read =
  (resource: Resource): Handler =>
  (ctx) => {
    const server = channelEditableServer(ctx, overrideEditors, 'channels.overrides_forbidden');
    const { id } = resourceOf(ctx, server, resource);
    return ok((overridesOf(ctx.core.state).get(id) ?? []).map(overrideAnswer));
  };

const replace =
  (resource: Resource): Handler =>
  (ctx) => {
    const server = channelEditableServer(ctx, overrideEditors, 'channels.overrides_forbidden');
    const { id, held } = resourceOf(ctx, server, resource);
    const { overrides } = bodyObject(ctx.body);
    if (!Array.isArray(overrides)) throw invalid('The body needs a list of overrides.');
    const rules = overrides.map((entry) => ruleOf(ctx, server, entry));
    const targets = new Set<string>();
    for (const rule of rules) {
      const target = `${rule.targetType}:${rule.targetRoleId ?? ''}:${rule.targetUserId ?? ''}`;
      if (targets.has(target)) throw invalid('Two rules concern the same target.');
      targets.add(target);
    }
    const state = ctx.core.state;
    const refusal = ruleRefusal(state, server, roleActor(state, server, me(ctx).id), held, ruleChanges(overridesOf(state).get(id) ?? [], rules));
    if (refusal === 'hierarchy') throw new ApiError(403, 'moderation.role_hierarchy', 'A rule concerns a role or a member at or above your highest role.');
    if (refusal === 'escalation') throw new ApiError(403, 'moderation.role_permission_escalation', 'You cannot allow or deny a permission you do not have here.');
    if (rules.length === 0) overridesOf(ctx.core.state).delete(id);
    else overridesOf(ctx.core.state).set(id, rules);
    announceStructureChanged(ctx, server.id);
    return ok();
  };

export const channelPermissionHandlers: Record<string, Handler> = {
  'GET /api/servers/{serverId}/channels/{channelId}/permissions': read('channel'),
  'PUT /api/servers/{serverId}/channels/{channelId}/permissions': replace('channel'),
  'GET /api/servers/{serverId}/categories/{categoryId}/permissions': read('category'),
  'PUT /api/servers/{serverId}/categories/{categoryId}/permissions': replace('category'),
};
