// What a member may do in one channel: the server-wide permissions, then the
// rules of the channel's category, then the channel's own. Within each layer
// the Everyone rule applies first, then the member's roles together (denials,
// then allowances), then a rule naming the member. The owner and
// Administrator are above every rule. Administrator is a server-wide
// permission: a rule that names it changes nothing, so what a channel answers
// as a member's permissions is exactly what its routes allow.
import { overridesOf } from './overrideState.js';
import type { OverrideRecord } from './overrideState.js';
import type { Permission } from './permissions.js';
import { permissionCatalog } from './permissions.js';
import type { ChannelRecord, ServerRecord, State } from './state.js';
import { memberOf, serverPermissions } from './state.js';

function applyLayer(granted: Set<Permission>, rules: readonly OverrideRecord[], roleIds: ReadonlySet<string>, userId: string): void {
  const apply = (matching: OverrideRecord[]) => {
    for (const rule of matching) for (const permission of rule.denyPermissions) if (permission !== 'Administrator') granted.delete(permission);
    for (const rule of matching) for (const permission of rule.allowPermissions) if (permission !== 'Administrator') granted.add(permission);
  };
  apply(rules.filter((rule) => rule.targetType === 'Everyone'));
  apply(rules.filter((rule) => rule.targetType === 'Role' && rule.targetRoleId !== null && roleIds.has(rule.targetRoleId)));
  apply(rules.filter((rule) => rule.targetType === 'Member' && rule.targetUserId === userId));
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

/** What the user may do under a category's rules alone (what its channels start from). */
export function categoryPermissions(state: State, server: ServerRecord, categoryId: string, userId: string): Permission[] {
  return layeredPermissions(state, server, userId, [categoryId]);
}

function layeredPermissions(state: State, server: ServerRecord, userId: string, layerIds: readonly string[]): Permission[] {
  const base = serverPermissions(state, server, userId);
  if (server.ownerId === userId || base.includes('Administrator')) return base;
  const member = memberOf(state, server.id, userId);
  if (!member) return [];
  const roleIds = new Set(member.roleIds);
  const granted = new Set(base);
  const overrides = overridesOf(state);
  for (const layerId of layerIds) applyLayer(granted, overrides.get(layerId) ?? [], roleIds, userId);
  return permissionCatalog.filter((permission) => granted.has(permission));
}
