// What a member may do in one channel: the server-wide permissions, then the
// rules of the channel's category, then the channel's own. Within each layer
// the Everyone rule applies first, then the member's roles together (denials,
// then allowances), then a rule naming the member. The owner and
// Administrator are above every rule. Only what is done inside a channel can
// change from one channel to the next: a rule that names a server-wide
// permission (Administrator, kicking, editing channels, managing roles...)
// changes nothing. Some permissions take others: nothing is done in a channel
// one cannot see, and reacting to or managing its messages acts on its
// history, so without View or Read History those go too. What a channel
// answers as a member's permissions is therefore exactly what its routes,
// the hub and the server's routes allow: each checks this list alone.
import { overridesOf } from './overrideState.js';
import type { OverrideRecord } from './overrideState.js';
import type { Permission } from './permissions.js';
import { permissionCatalog } from './permissions.js';
import type { CategoryRecord, ChannelRecord, ServerRecord, State } from '../records/state.js';
import { memberOf, serverPermissions } from '../records/state.js';

/** What a category or channel rule can allow or deny; every other permission is the server's alone. */
const channelScopedPermissions: ReadonlySet<Permission> = new Set<Permission>([
  'ViewChannel',
  'SendMessages',
  'ReadMessageHistory',
  'AddReactions',
  'UseExternalEmoji',
  'ManageMessages',
  'ManageReactions',
  'Connect',
  'Speak',
  'Stream',
]);

function applyLayer(granted: Set<Permission>, rules: readonly OverrideRecord[], roleIds: ReadonlySet<string>, userId: string): void {
  const apply = (matching: OverrideRecord[]) => {
    for (const rule of matching) for (const permission of rule.denyPermissions) if (channelScopedPermissions.has(permission)) granted.delete(permission);
    for (const rule of matching) for (const permission of rule.allowPermissions) if (channelScopedPermissions.has(permission)) granted.add(permission);
  };
  apply(rules.filter((rule) => rule.targetType === 'Everyone'));
  apply(rules.filter((rule) => rule.targetType === 'Role' && rule.targetRoleId !== null && roleIds.has(rule.targetRoleId)));
  apply(rules.filter((rule) => rule.targetType === 'Member' && rule.targetUserId === userId));
}

/** What each permission of a channel takes besides itself. */
const takes: ReadonlyMap<Permission, readonly Permission[]> = new Map<Permission, Permission[]>([
  ...[...channelScopedPermissions].filter((permission) => permission !== 'ViewChannel').map((permission): [Permission, Permission[]] => [permission, ['ViewChannel']]),
  ['AddReactions', ['ViewChannel', 'ReadMessageHistory']],
  ['ManageReactions', ['ViewChannel', 'ReadMessageHistory']],
  ['ManageMessages', ['ViewChannel', 'ReadMessageHistory']],
]);

function withoutUnusable(granted: Set<Permission>): void {
  for (const [permission, needed] of takes) if (!needed.every((other) => granted.has(other))) granted.delete(permission);
}

/** The server-wide permissions of a member with these roles, after each layer of rules in turn. */
export function applyRuleLayers(base: readonly Permission[], layers: readonly (readonly OverrideRecord[])[], roleIds: ReadonlySet<string>, userId: string): Permission[] {
  const granted = new Set(base);
  for (const layer of layers) applyLayer(granted, layer, roleIds, userId);
  withoutUnusable(granted);
  return permissionCatalog.filter((permission) => granted.has(permission));
}

/** The user's permissions in a channel, found through its server. */
export function permissionsInChannel(state: State, channel: ChannelRecord, userId: string): Permission[] {
  const server = state.servers.get(channel.serverId);
  return server ? channelPermissions(state, server, channel, userId) : [];
}

/** Whether the user may see the channel: a member of its server holding ViewChannel there. */
export function maySeeChannel(state: State, channel: ChannelRecord, userId: string): boolean {
  const server = state.servers.get(channel.serverId);
  return !!server && memberOf(state, server.id, userId) !== undefined && channelPermissions(state, server, channel, userId).includes('ViewChannel');
}

export function channelPermissions(state: State, server: ServerRecord, channel: ChannelRecord, userId: string): Permission[] {
  return layeredPermissions(state, server, userId, channel.categoryId ? [channel.categoryId, channel.id] : [channel.id]);
}

/** Whether the user may see the category: a member of its server holding ViewChannel under its rules. */
export function maySeeCategory(state: State, category: CategoryRecord, userId: string): boolean {
  const server = state.servers.get(category.serverId);
  return !!server && memberOf(state, server.id, userId) !== undefined && categoryPermissions(state, server, category.id, userId).includes('ViewChannel');
}

/** What the user may do under a category's rules alone (what its channels start from). */
export function categoryPermissions(state: State, server: ServerRecord, categoryId: string, userId: string): Permission[] {
  return layeredPermissions(state, server, userId, [categoryId]);
}

function layeredPermissions(state: State, server: ServerRecord, userId: string, layerIds: readonly string[]): Permission[] {
  const base = serverPermissions(state, server, userId);
  if (server.ownerId === userId || base.includes('Administrator')) return base;
  const member = memberOf(state, server.id, userId);
  if (!member) return [];
  const overrides = overridesOf(state);
  return applyRuleLayers(base, layerIds.map((layerId) => overrides.get(layerId) ?? []), new Set(member.roleIds), userId);
}
