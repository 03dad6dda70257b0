// The role hierarchy as the service enforces it. Rank is the position of a
// member's highest role other than the default one (0 without one). Only the
// owner stands above the hierarchy; Administrator grants every permission but
// no rank, so an administrator too edits only roles below their own.
import type { Permission } from './permissions.js';
import type { RoleRecord, ServerRecord, State } from '../records/state.js';
import { memberOf, serverPermissions } from '../records/state.js';

function rolesOf(state: State, serverId: string): RoleRecord[] {
  return [...state.roles.values()].filter((role) => role.serverId === serverId);
}

/** Custom roles, highest first (ties by id, so the order is stable). */
export function customRolesOf(state: State, serverId: string): RoleRecord[] {
  return rolesOf(state, serverId)
    .filter((role) => !role.isSystemDefault)
    .sort((a, b) => b.position - a.position || a.id.localeCompare(b.id));
}

function topRolePosition(state: State, serverId: string, userId: string): number {
  let top = 0;
  for (const roleId of memberOf(state, serverId, userId)?.roleIds ?? []) {
    const role = state.roles.get(roleId);
    if (role && role.serverId === serverId && !role.isSystemDefault) top = Math.max(top, role.position);
  }
  return top;
}

export interface RoleActor {
  userId: string;
  isOwner: boolean;
  /** The actor's rank; roles at or above it are out of reach. */
  top: number;
  /** The server-wide permissions the actor holds (all of them for the owner and Administrator). */
  permissions: ReadonlySet<Permission>;
}

export function roleActor(state: State, server: ServerRecord, userId: string): RoleActor {
  return {
    userId,
    isOwner: server.ownerId === userId,
    top: topRolePosition(state, server.id, userId),
    permissions: new Set(serverPermissions(state, server, userId)),
  };
}

/** Creating roles needs ManageRoles and a rank to create them under. */
export function mayManageRoles(actor: RoleActor): boolean {
  return actor.isOwner || (actor.permissions.has('ManageRoles') && actor.top > 0);
}

/** Whether the role lies under the actor's rank (the default role lies under every rank). */
export function roleBelow(actor: RoleActor, role: RoleRecord): boolean {
  return actor.isOwner || role.isSystemDefault || role.position < actor.top;
}

export function mayEditRole(actor: RoleActor, role: RoleRecord): boolean {
  if (actor.isOwner) return true;
  return mayManageRoles(actor) && roleBelow(actor, role);
}

/** Whether the actor may act on the target at all, by the role order. */
export function outranks(state: State, server: ServerRecord, actorId: string, targetId: string): boolean {
  if (actorId === targetId || targetId === server.ownerId) return false;
  if (actorId === server.ownerId) return true;
  return topRolePosition(state, server.id, actorId) > topRolePosition(state, server.id, targetId);
}

/** The permissions one list has and the other lacks: what a save changes. */
export function changedPermissions(before: readonly Permission[], after: readonly Permission[]): Permission[] {
  return [...after.filter((permission) => !before.includes(permission)), ...before.filter((permission) => !after.includes(permission))];
}

/**
 * The changed permissions the actor does not hold (server-wide, or where a
 * rule applies): nobody grants or takes away more than they have, on a role
 * or in a rule. The owner holds everything.
 */
export function unheldPermissions(actor: RoleActor, changed: readonly Permission[], held: ReadonlySet<Permission> = actor.permissions): Permission[] {
  if (actor.isOwner) return [];
  return changed.filter((permission) => !held.has(permission));
}
