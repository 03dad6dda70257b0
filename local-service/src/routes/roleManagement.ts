// Creating, editing, deleting and ordering a server's roles. Every route holds
// the hierarchy: a member with ManageRoles reaches only roles below their own
// highest role, never grants or takes away a permission they lack, and cannot move a role
// above their reach. Only the owner is free of it. Each change tells the
// server's members to reload its roles.
import type { Handler, RequestContext } from '../core.js';
import { me } from '../core.js';
import { ApiError, bodyObject, ok } from '../http.js';
import { overridesOf } from '../access/overrideState.js';
import type { Permission } from '../access/permissions.js';
import { permissionCatalog } from '../access/permissions.js';
import { changedPermissions, customRolesOf, mayEditRole, mayManageRoles, roleActor, unheldPermissions } from '../access/roleRules.js';
import type { RoleActor } from '../access/roleRules.js';
import { memberServer } from '../access/routeGuards.js';
import type { RoleRecord, ServerRecord } from '../records/state.js';
import { newId } from '../records/state.js';
import { checkNameCharacters } from '../text/nameRules.js';

const roleNameMaxLength = 64;
const newRoleName = 'new role';
const colorPattern = /^#[0-9a-f]{6}$/i;
const knownPermissions = new Set<string>(permissionCatalog);

const forbidden = () => new ApiError(403, 'moderation.role_forbidden', 'You may not manage the roles of this server.');
const outOfReach = () => new ApiError(403, 'moderation.role_hierarchy', 'This role ranks at or above your highest role.');
const invalid = (message: string) => new ApiError(400, 'moderation.role_invalid', message);

function actorFor(ctx: RequestContext): { server: ServerRecord; actor: RoleActor } {
  const server = memberServer(ctx);
  const actor = roleActor(ctx.core.state, server, me(ctx).id);
  if (!mayManageRoles(actor)) throw forbidden();
  return { server, actor };
}

function roleOf(ctx: RequestContext, server: ServerRecord): RoleRecord {
  const role = ctx.core.state.roles.get(ctx.params.roleId ?? '');
  if (!role || role.serverId !== server.id) throw new ApiError(404, 'moderation.role_not_found', 'The role could not be found.');
  return role;
}

function announceRolesChanged(ctx: RequestContext, serverId: string): void {
  const userIds = [...(ctx.core.state.members.get(serverId)?.keys() ?? [])];
  ctx.core.publish('ServerRolesChanged', { serverId }, { userIds });
}

function roleAnswer({ serverId: _serverId, ...role }: RoleRecord) {
  return { ...role, permissions: [...role.permissions] };
}

function permissionsOf(value: unknown): Permission[] {
  if (!Array.isArray(value) || value.some((name) => typeof name !== 'string' || !knownPermissions.has(name))) {
    throw invalid('Permissions are a list of known permission names.');
  }
  return [...new Set(value as Permission[])];
}

function nameOf(value: unknown): string {
  const name = typeof value === 'string' ? value.trim() : '';
  if (name === '') throw new ApiError(400, 'moderation.role_name_required', 'A role needs a name.');
  if ([...name].length > roleNameMaxLength) throw new ApiError(400, 'moderation.role_name_too_long', `A role name has at most ${roleNameMaxLength} characters.`);
  return checkNameCharacters(name);
}

function colorOf(value: unknown): string | null {
  if (value === null || value === undefined) return null;
  if (typeof value !== 'string' || !colorPattern.test(value)) throw invalid('A colour is "#" and six hexadecimal digits.');
  return value.toUpperCase();
}

function flagOf(value: unknown, stored: boolean): boolean {
  if (value === undefined) return stored;
  if (typeof value !== 'boolean') throw invalid('Role flags are true or false.');
  return value;
}

// The new role ranks lowest, so whoever may create roles may also edit it.
const createRole: Handler = (ctx) => {
  const { server } = actorFor(ctx);
  const state = ctx.core.state;
  for (const role of customRolesOf(state, server.id)) role.position += 1;
  const role: RoleRecord = {
    id: newId(),
    serverId: server.id,
    name: newRoleName,
    position: 1,
    colorHex: null,
    isSystemDefault: false,
    displaySeparately: false,
    mentionable: false,
    permissions: [],
  };
  state.roles.set(role.id, role);
  announceRolesChanged(ctx, server.id);
  return ok(roleAnswer(role));
};

// Everything is checked before anything changes. The default role keeps its
// name, colour and flags: only its permissions move.
const updateRole: Handler = (ctx) => {
  const { server, actor } = actorFor(ctx);
  const role = roleOf(ctx, server);
  if (!mayEditRole(actor, role)) throw outOfReach();
  const body = bodyObject(ctx.body);
  const permissions = body.permissions === undefined ? [...role.permissions] : permissionsOf(body.permissions);
  if (unheldPermissions(actor, changedPermissions(role.permissions, permissions)).length > 0) {
    throw new ApiError(403, 'moderation.role_permission_escalation', 'You cannot grant or take away a permission you do not have.');
  }
  if (!role.isSystemDefault) {
    const name = body.name === undefined ? role.name : nameOf(body.name);
    const colorHex = body.colorHex === undefined ? role.colorHex : colorOf(body.colorHex);
    const displaySeparately = flagOf(body.displaySeparately, role.displaySeparately);
    const mentionable = flagOf(body.mentionable, role.mentionable);
    Object.assign(role, { name, colorHex, displaySeparately, mentionable });
  }
  role.permissions = permissions;
  announceRolesChanged(ctx, server.id);
  return ok(roleAnswer(role));
};

// A deleted role leaves its members and every override rule naming it.
const deleteRole: Handler = (ctx) => {
  const { server, actor } = actorFor(ctx);
  const state = ctx.core.state;
  const role = roleOf(ctx, server);
  if (role.isSystemDefault) throw new ApiError(400, 'moderation.default_role_locked', 'The default role cannot be deleted.');
  if (!mayEditRole(actor, role)) throw outOfReach();
  state.roles.delete(role.id);
  for (const member of state.members.get(server.id)?.values() ?? []) member.roleIds = member.roleIds.filter((id) => id !== role.id);
  const overrides = overridesOf(state);
  for (const [resourceId, rules] of overrides) {
    const kept = rules.filter((rule) => rule.targetRoleId !== role.id);
    if (kept.length === 0) overrides.delete(resourceId);
    else overrides.set(resourceId, kept);
  }
  announceRolesChanged(ctx, server.id);
  return ok();
};

// The body lists every custom role once, highest first. Roles out of the
// actor's reach form the head of the list and must stay there, in order.
const reorderRoles: Handler = (ctx) => {
  const { server, actor } = actorFor(ctx);
  const current = customRolesOf(ctx.core.state, server.id);
  const { roleIds } = bodyObject(ctx.body);
  if (!Array.isArray(roleIds) || roleIds.some((id) => typeof id !== 'string')) throw invalid('The body needs a list of role ids.');
  const wanted = new Set(roleIds as string[]);
  if (wanted.size !== roleIds.length || wanted.size !== current.length || current.some((role) => !wanted.has(role.id))) {
    throw invalid('The order lists every custom role of the server exactly once.');
  }
  const locked = current.filter((role) => !mayEditRole(actor, role));
  if (locked.some((role, index) => roleIds[index] !== role.id)) throw outOfReach();
  const byId = new Map(current.map((role) => [role.id, role]));
  (roleIds as string[]).forEach((id, index) => {
    byId.get(id)!.position = roleIds.length - index;
  });
  announceRolesChanged(ctx, server.id);
  return ok();
};

export const roleManagementHandlers: Record<string, Handler> = {
  'POST /api/servers/{serverId}/roles': createRole,
  'PATCH /api/servers/{serverId}/roles/{roleId}': updateRole,
  'DELETE /api/servers/{serverId}/roles/{roleId}': deleteRole,
  'PUT /api/servers/{serverId}/roles/order': reorderRoles,
};
