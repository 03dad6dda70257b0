// Writing the rules of a channel or a category follows the rules of editing
// roles: nobody allows or denies a permission they do not hold there, and
// nobody writes a rule for a role at or above their highest role, or for a
// member whose highest role is at or above theirs. Only the owner is free of
// it. What counts is what a save changes: a rule someone above left in place
// may stay as it is.
import type { OverrideRecord } from './overrideState.js';
import type { Permission } from './permissions.js';
import { permissionCatalog } from './permissions.js';
import type { RoleActor } from './roleRules.js';
import { outranks, roleBelow, unheldPermissions } from './roleRules.js';
import type { ServerRecord, State } from '../records/state.js';

type Side = 'allow' | 'deny' | 'neutral';

/** One target whose rule a save changes, and the permissions whose side moves. */
interface RuleChange {
  rule: OverrideRecord;
  permissions: Permission[];
}

const targetKey = (rule: OverrideRecord) => `${rule.targetType}:${rule.targetRoleId ?? ''}:${rule.targetUserId ?? ''}`;

function sideOf(rule: OverrideRecord | undefined, permission: Permission): Side {
  if (rule?.allowPermissions.includes(permission)) return 'allow';
  if (rule?.denyPermissions.includes(permission)) return 'deny';
  return 'neutral';
}

/** Every target whose rule is added, changed or removed, with what moves (rule order carries no meaning). */
export function ruleChanges(before: readonly OverrideRecord[], after: readonly OverrideRecord[]): RuleChange[] {
  const old = new Map(before.map((rule) => [targetKey(rule), rule]));
  const next = new Map(after.map((rule) => [targetKey(rule), rule]));
  const changes: RuleChange[] = [];
  for (const key of new Set([...old.keys(), ...next.keys()])) {
    const permissions = permissionCatalog.filter((permission) => sideOf(old.get(key), permission) !== sideOf(next.get(key), permission));
    if (permissions.length > 0) changes.push({ rule: (next.get(key) ?? old.get(key))!, permissions });
  }
  return changes;
}

/** Whether the actor stands above the rule's target: everyone, a role below their rank, a member ranked below them. */
function mayTargetRule(state: State, server: ServerRecord, actor: RoleActor, rule: OverrideRecord): boolean {
  if (actor.isOwner || rule.targetType === 'Everyone') return true;
  if (rule.targetType === 'Role') {
    const role = rule.targetRoleId === null ? undefined : state.roles.get(rule.targetRoleId);
    return role !== undefined && roleBelow(actor, role);
  }
  return rule.targetUserId !== null && outranks(state, server, actor.userId, rule.targetUserId);
}

type RuleRefusal = 'hierarchy' | 'escalation';

/** Why the actor may not make these changes, holding `held` where the rules apply; null when they may. */
export function ruleRefusal(
  state: State,
  server: ServerRecord,
  actor: RoleActor,
  held: readonly Permission[],
  changes: readonly RuleChange[],
): RuleRefusal | null {
  if (actor.isOwner) return null;
  if (changes.some((change) => !mayTargetRule(state, server, actor, change.rule))) return 'hierarchy';
  const heldHere = new Set(held);
  if (changes.some((change) => unheldPermissions(actor, change.permissions, heldHere).length > 0)) return 'escalation';
  return null;
}
