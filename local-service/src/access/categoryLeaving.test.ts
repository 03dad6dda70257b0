import { describe, expect, it } from 'vitest';
import { rulesAfterLeaving } from './categoryLeaving.js';
import { applyRuleLayers } from './channelAccess.js';
import type { OverrideRecord } from './overrideState.js';
import type { Permission } from './permissions.js';

// Folding a category's rules into a channel's must never let anyone see or do
// more than the two layers did: checked for every member (any set of roles)
// over many rule sets, and exactly where nothing is lost.

const roles = ['r1', 'r2'];
const members = ['m1', 'm2'];
const permissions: Permission[] = ['ViewChannel', 'SendMessages'];
const base: Permission[] = ['SendMessages'];

type Target = ['Everyone', null] | ['Role', string] | ['Member', string];
const targets: Target[] = [['Everyone', null], ...roles.map((id): Target => ['Role', id]), ...members.map((id): Target => ['Member', id])];

function ruleOf([targetType, id]: Target, allowPermissions: Permission[], denyPermissions: Permission[]): OverrideRecord {
  return { id: `${targetType}${id ?? ''}`, targetType, targetRoleId: targetType === 'Role' ? id : null, targetUserId: targetType === 'Member' ? id : null, allowPermissions, denyPermissions };
}

/** A deterministic sequence of rule lists: each target allows, denies or leaves each permission. */
function* ruleSets(seed: number, count: number): Generator<OverrideRecord[]> {
  let value = seed;
  const next = () => (value = (value * 1103515245 + 12345) % 2147483648) % 3;
  for (let index = 0; index < count; index += 1) {
    const rules: OverrideRecord[] = [];
    for (const target of targets) {
      const allow: Permission[] = [];
      const deny: Permission[] = [];
      for (const permission of permissions) {
        const side = next();
        if (side === 1) allow.push(permission);
        if (side === 2) deny.push(permission);
      }
      if (allow.length + deny.length > 0 && next() !== 0) rules.push(ruleOf(target, allow, deny));
    }
    yield rules;
  }
}

const roleSets = [[], ['r1'], ['r2'], ['r1', 'r2']];

describe('a channel that leaves its category', () => {
  it('gives nobody, with any roles, a permission the category and the channel together did not', () => {
    const categories = [...ruleSets(7, 40)];
    const channels = [...ruleSets(11, 40)];
    const gains: unknown[] = [];
    let exact = 0;
    let cases = 0;
    for (const category of categories) {
      for (const channel of channels) {
        const folded = rulesAfterLeaving(category, channel);
        for (const userId of [...members, 'outsider']) {
          for (const roleIds of roleSets) {
            const before = applyRuleLayers(base, [category, channel], new Set(roleIds), userId);
            const after = applyRuleLayers(base, [folded], new Set(roleIds), userId);
            if (after.some((permission) => !before.includes(permission))) gains.push({ category, channel, userId, roleIds, before, after });
            cases += 1;
            if (after.join() === before.join()) exact += 1;
          }
        }
      }
    }
    expect(gains.slice(0, 3)).toEqual([]);
    // Most cases keep exactly what they had; the rest lose, never gain.
    expect(exact / cases).toBeGreaterThan(0.9);
  });

  it.each([
    ['a category that hides it from everyone', [ruleOf(['Everyone', null], [], ['ViewChannel'])], [], [ruleOf(['Everyone', null], [], ['ViewChannel'])]],
    [
      'a category that hides it, with a role let back in by the channel',
      [ruleOf(['Everyone', null], [], ['ViewChannel'])],
      [ruleOf(['Role', 'r1'], ['ViewChannel'], [])],
      [ruleOf(['Everyone', null], [], ['ViewChannel']), ruleOf(['Role', 'r1'], ['ViewChannel'], [])],
    ],
    [
      'a role let in by the category where the channel hides it from everyone',
      [ruleOf(['Role', 'r1'], ['ViewChannel'], [])],
      [ruleOf(['Everyone', null], [], ['ViewChannel'])],
      [ruleOf(['Everyone', null], [], ['ViewChannel'])],
    ],
    ['no rules anywhere', [], [], []],
  ] as const)('keeps %s', (_case, category, channel, expected) => {
    const strip = (rules: readonly OverrideRecord[]) => rules.map(({ id: _id, ...rest }) => rest);
    expect(strip(rulesAfterLeaving(category, channel))).toEqual(strip(expected));
  });
});
