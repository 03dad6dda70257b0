// A channel that leaves its category (the category deleted, a layout move)
// keeps what the category's rules made of it: they are copied onto the
// channel's own, so nobody sees or does there what they could not before.
// The category's rules came first and the channel's own after them; folded
// into one list per target, a category rule for a role or a member gives way
// wherever a later rule of the channel would have overruled it, and where the
// order cannot be kept (a role the member may gain later) the denial wins.
import { newId } from '../records/state.js';
import type { ChannelRecord, State } from '../records/state.js';
import type { OverrideRecord } from './overrideState.js';
import { overridesOf } from './overrideState.js';
import type { Permission } from './permissions.js';

const targetKey = (rule: OverrideRecord) => `${rule.targetType}:${rule.targetRoleId ?? ''}:${rule.targetUserId ?? ''}`;
const without = (list: readonly Permission[], gone: (permission: Permission) => boolean) => list.filter((permission) => !gone(permission));

/** The channel's rules once its category's rules no longer apply before them. */
export function rulesAfterLeaving(categoryRules: readonly OverrideRecord[], ownRules: readonly OverrideRecord[]): OverrideRecord[] {
  const ownEveryone = ownRules.find((rule) => rule.targetType === 'Everyone');
  const settledForEveryone = new Set([...(ownEveryone?.allowPermissions ?? []), ...(ownEveryone?.denyPermissions ?? [])]);
  const deniedToSomeRole = new Set(ownRules.filter((rule) => rule.targetType === 'Role').flatMap((rule) => rule.denyPermissions));
  const merged = new Map<string, OverrideRecord>();
  for (const rule of categoryRules) {
    const narrowed = rule.targetType !== 'Everyone';
    merged.set(targetKey(rule), {
      ...rule,
      id: newId(),
      allowPermissions: narrowed ? without(rule.allowPermissions, (p) => settledForEveryone.has(p) || deniedToSomeRole.has(p)) : [...rule.allowPermissions],
      denyPermissions: narrowed ? without(rule.denyPermissions, (p) => settledForEveryone.has(p)) : [...rule.denyPermissions],
    });
  }
  for (const rule of ownRules) {
    const inherited = merged.get(targetKey(rule));
    if (!inherited) {
      merged.set(targetKey(rule), { ...rule, allowPermissions: [...rule.allowPermissions], denyPermissions: [...rule.denyPermissions] });
      continue;
    }
    merged.set(targetKey(rule), {
      ...rule,
      allowPermissions: [...new Set([...without(inherited.allowPermissions, (p) => rule.denyPermissions.includes(p)), ...rule.allowPermissions])],
      denyPermissions: [...new Set([...without(inherited.denyPermissions, (p) => rule.allowPermissions.includes(p)), ...rule.denyPermissions])],
    });
  }
  return [...merged.values()].filter((rule) => rule.allowPermissions.length > 0 || rule.denyPermissions.length > 0);
}

/** Copies the rules of the channel's category onto the channel, before it leaves the category. */
export function keepCategoryRules(state: State, channel: ChannelRecord): void {
  if (channel.categoryId === null) return;
  const overrides = overridesOf(state);
  const rules = rulesAfterLeaving(overrides.get(channel.categoryId) ?? [], overrides.get(channel.id) ?? []);
  if (rules.length === 0) overrides.delete(channel.id);
  else overrides.set(channel.id, rules);
}

/** Takes the channel out of its category, its category's rules copied onto it. */
export function leaveCategory(state: State, channel: ChannelRecord): void {
  keepCategoryRules(state, channel);
  channel.categoryId = null;
}
