// @vitest-environment jsdom
import { describe, expect, it } from 'vitest';
import { translate } from '../../core/i18n';
import { serverPermissionCatalog } from '../../core/permissions';
import type { PermissionOverrideInput } from '../../core/records';
import { normalizeOverrideRow, permissionGroups, togglePermissionState } from './overrideRules';

const row = (allow: PermissionOverrideInput['allowPermissions'], deny: PermissionOverrideInput['denyPermissions']): PermissionOverrideInput => ({
  targetType: 'Everyone',
  targetRoleId: null,
  targetUserId: null,
  allowPermissions: allow,
  denyPermissions: deny,
});

describe('override rules', () => {
  it('group every permission of the catalogue exactly once', () => {
    const grouped = permissionGroups(translate).flatMap((group) => group.permissions);
    expect([...grouped].sort()).toEqual(serverPermissionCatalog.map((entry) => entry.value).sort());
    expect(permissionGroups(translate).map((group) => group.title)).toEqual(['Server', 'Invites', 'Moderation', 'Reactions and emojis', 'Channel']);
  });

  it.each([
    ['neutral → allow', row([], []), 'allow', row(['Speak'], [])],
    ['allowed → neutral on the same side', row(['Connect', 'Speak'], []), 'allow', row(['Connect'], [])],
    ['denied → allowed, appended', row(['Connect'], ['Speak']), 'allow', row(['Connect', 'Speak'], [])],
    ['in both lists → out of both', row(['Speak'], ['Speak']), 'deny', row([], [])],
  ] as const)('toggle: %s', (_what, before, side, after) => {
    expect(togglePermissionState(before, 'Speak', side)).toEqual(after);
  });

  it('keep exactly the five fields, in order, with fresh lists', () => {
    const stored = { id: 'x', extra: true, ...row(['Speak'], []) };
    const normal = normalizeOverrideRow(stored);
    expect(Object.keys(normal)).toEqual(['targetType', 'targetRoleId', 'targetUserId', 'allowPermissions', 'denyPermissions']);
    expect(normal.allowPermissions).not.toBe(stored.allowPermissions);
  });
});
