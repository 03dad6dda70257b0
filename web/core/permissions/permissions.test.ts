import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import type { PermissionName, Role, Server, ServerMember } from '../records';
import { useSettingsStore } from '../settings/settingsStore';
import { translateFor } from '../i18n/translate';
import {
  canBanMember,
  canEditMemberRoles,
  canEditRole,
  canKickMember,
  canManageRoles,
  canMoveMember,
  canMuteMember,
  canTimeoutMember,
  getAssignableRoles,
  getHoistedRole,
  getMemberDisplayName,
  getMemberRoleColor,
  getPermissionOptions,
  getTopRole,
  getTopRolePosition,
  groupMembersForList,
  hasMemberPermission,
  hasServerPermission,
  serverPermissionCatalog,
  sortRoles,
} from './permissions';

function role(id: string, position: number, extra: Partial<Role> = {}): Role {
  return {
    id,
    name: id,
    position,
    colorHex: null,
    isSystemDefault: false,
    displaySeparately: false,
    mentionable: false,
    permissions: [],
    ...extra,
  };
}

function member(userId: string, roleIds: string[], extra: Partial<ServerMember> = {}): ServerMember {
  return {
    userId,
    username: userId,
    displayName: userId,
    nickname: null,
    avatarUrl: null,
    status: 'online',
    roleIds,
    isMuted: false,
    timedOutUntil: null,
    mentionsEnabled: true,
    isBot: false,
    joinedAt: '2025-01-01T00:00:00Z',
    ...extra,
  };
}

const everyone = role('everyone', 0, { name: '@everyone', isSystemDefault: true, colorHex: '#ffffff' });
const adminRole = role('admin', 10, { name: 'Admin' });
const modRole = role('mod', 5, { name: 'Moderator', colorHex: '#ff0000', displaySeparately: true });
const helperRole = role('helper', 5, { name: 'Helper', displaySeparately: true });
const lowRole = role('low', 2, { name: 'Low', colorHex: '#00ff00' });
const roles = [everyone, lowRole, modRole, adminRole, helperRole];

const people = {
  owner: member('owner', ['everyone']),
  admin: member('admin', ['everyone', 'admin']),
  admin2: member('admin2', ['admin']),
  mod: member('mod', ['everyone', 'mod']),
  helper: member('helper', ['helper']),
  low: member('low', ['low']),
  plain: member('plain', ['everyone']),
  plain2: member('plain2', []),
};
type Person = keyof typeof people;

// The server as the signed-in user sees it: their own permissions on it.
const serverFor = (permissions: PermissionName[]): Server => ({
  id: 'srv',
  name: 'Server',
  ownerId: 'owner',
  iconUrl: null,
  backgroundUrl: null,
  createdAt: '2025-01-01T00:00:00Z',
  memberCount: 8,
  currentUserPermissions: permissions,
});

beforeEach(() => useSettingsStore.getState().setLocalePreference('en'));
afterEach(() => useSettingsStore.getState().setLocalePreference('system'));

describe('hasServerPermission and hasMemberPermission', () => {
  it.each([
    ['no server', null, 'owner', false],
    ['the owner', serverFor([]), 'owner', true],
    ['the owner id not given', serverFor([]), undefined, false],
    ['Administrator', serverFor(['Administrator']), 'x', true],
    ['the permission itself', serverFor(['KickMembers']), 'x', true],
    ['another permission only', serverFor(['BanMembers']), 'x', false],
  ] as const)('server-wide: %s', (_case, server, userId, expected) => {
    expect(hasServerPermission(server, 'KickMembers', userId)).toBe(expected);
  });

  it.each([
    ['a channel without effective permissions', {}, 'x', false],
    ['a channel granting it', { effectivePermissions: ['AddReactions'] as PermissionName[] }, 'x', true],
    ['a channel granting Administrator', { effectivePermissions: ['Administrator'] as PermissionName[] }, 'x', true],
    ['the owner in a channel granting nothing', { effectivePermissions: [] as PermissionName[] }, 'owner', true],
    ['no channel', null, 'owner', false],
  ] as const)('in a channel: %s', (_case, subject, userId, expected) => {
    // Server-wide permissions do not count inside a channel.
    expect(hasMemberPermission(serverFor(['AddReactions']), subject, 'AddReactions', userId)).toBe(expected);
  });
});

describe('moderation matrix', () => {
  const actions = {
    kick: canKickMember,
    mute: canMuteMember,
    move: canMoveMember,
    ban: canBanMember,
    timeout: canTimeoutMember,
  };

  it.each([
    // The owner acts on everyone but themself, and may move themself.
    ['owner', [], 'admin', 'kick', true],
    ['owner', [], 'plain', 'timeout', true],
    ['owner', [], 'owner', 'kick', false],
    ['owner', [], 'owner', 'mute', false],
    ['owner', [], 'owner', 'ban', false],
    ['owner', [], 'owner', 'timeout', false],
    ['owner', [], 'owner', 'move', true],
    // Administrator grants the permission, not the rank.
    ['admin', ['Administrator'], 'mod', 'ban', true],
    ['admin', ['Administrator'], 'admin2', 'kick', false],
    ['admin', ['Administrator'], 'owner', 'kick', false],
    ['admin', ['Administrator'], 'admin', 'kick', false],
    // A ranked moderator, permission by permission.
    ['mod', ['KickMembers'], 'low', 'kick', true],
    ['mod', ['KickMembers'], 'plain', 'kick', true],
    ['mod', ['KickMembers'], 'helper', 'kick', false],
    ['mod', ['KickMembers'], 'admin', 'kick', false],
    ['mod', ['KickMembers'], 'low', 'ban', false],
    ['mod', ['BanMembers'], 'low', 'ban', true],
    ['mod', ['MuteMembers'], 'low', 'mute', true],
    ['mod', ['TimeoutMembers'], 'low', 'timeout', true],
    ['mod', [], 'low', 'kick', false],
    // Moving oneself needs only the permission; others also the rank.
    ['mod', ['MoveMembers'], 'mod', 'move', true],
    ['mod', [], 'mod', 'move', false],
    ['mod', ['MoveMembers'], 'low', 'move', true],
    ['mod', ['MoveMembers'], 'admin', 'move', false],
    // Only the default role: position 0, below nobody.
    ['plain', ['Administrator'], 'plain2', 'kick', false],
  ] as const)('%s with %j: %s %s → %s', (viewer, permissions, target, action, expected) => {
    const server = serverFor([...permissions]);
    expect(actions[action](server, viewer, people[viewer], people[target as Person], roles)).toBe(expected);
  });

  it('refuses without a viewer record or without a server', () => {
    expect(canKickMember(serverFor(['Administrator']), 'mod', null, people.low, roles)).toBe(false);
    expect(canKickMember(null, 'owner', people.owner, people.low, roles)).toBe(false);
    // The owner needs no record of their own.
    expect(canKickMember(serverFor([]), 'owner', null, people.low, roles)).toBe(true);
  });
});

describe('role management', () => {
  it.each([
    ['owner', [], null, true],
    ['mod', ['ManageRoles'], people.mod, true],
    ['mod', ['Administrator'], people.mod, true],
    ['mod', [], people.mod, false],
    ['plain', ['ManageRoles'], people.plain, false],
    ['mod', ['ManageRoles'], null, false],
  ] as const)('canManageRoles for %s with %j', (viewer, permissions, actor, expected) => {
    expect(canManageRoles(serverFor([...permissions]), viewer, actor, roles)).toBe(expected);
  });

  it.each([
    ['mod', ['ManageRoles'], lowRole, true],
    ['mod', ['ManageRoles'], everyone, true],
    ['mod', ['ManageRoles'], modRole, false],
    ['mod', ['ManageRoles'], helperRole, false],
    ['mod', ['ManageRoles'], adminRole, false],
    ['mod', [], lowRole, false],
    ['plain', ['ManageRoles'], everyone, false],
    ['owner', [], adminRole, true],
  ] as const)('canEditRole for %s with %j on %o', (viewer, permissions, target, expected) => {
    expect(canEditRole(serverFor([...permissions]), viewer, people[viewer], target, roles)).toBe(expected);
  });

  it.each([
    ['mod', ['ManageRoles'], 'mod', true],
    ['mod', ['ManageRoles'], 'low', true],
    ['mod', ['ManageRoles'], 'helper', false],
    ['mod', ['ManageRoles'], 'admin', false],
    ['mod', ['ManageRoles'], 'owner', false],
    ['mod', [], 'low', false],
    ['owner', [], 'admin', true],
  ] as const)('canEditMemberRoles for %s with %j on %s', (viewer, permissions, target, expected) => {
    expect(canEditMemberRoles(serverFor([...permissions]), viewer, people[viewer], people[target], roles)).toBe(expected);
  });

  it('assigns only roles below the viewer, ranked, never the default role', () => {
    const ids = (list: Role[]) => list.map((entry) => entry.id);
    expect(ids(getAssignableRoles(serverFor(['ManageRoles']), 'mod', people.mod, roles))).toEqual(['low']);
    expect(ids(getAssignableRoles(serverFor([]), 'owner', people.owner, roles))).toEqual(['admin', 'helper', 'mod', 'low']);
    expect(getAssignableRoles(serverFor([]), 'mod', people.mod, roles)).toEqual([]);
  });

  it.each([
    ['a permission the viewer lacks', ['ManageRoles'], ['Administrator'], []],
    ['only permissions the viewer holds', ['ManageRoles', 'KickMembers'], ['KickMembers'], ['low']],
    ['anything, to an administrator', ['Administrator'], ['BanMembers'], ['low']],
  ] as const)('offers a lower role carrying %s to a viewer holding %j', (_case, held, carried, expected) => {
    const carrying = roles.map((entry) => (entry.id === 'low' ? { ...entry, permissions: [...carried] } : entry));
    const offered = getAssignableRoles(serverFor([...held]), 'mod', people.mod, carrying).map((entry) => entry.id);
    expect(offered).toEqual(expected);
  });
});

describe('roles of a member', () => {
  it('never counts the default role and ignores unknown role ids', () => {
    const onlyDefault = member('x', ['everyone', 'gone']);
    expect(getTopRole(onlyDefault, roles)).toBeNull();
    expect(getTopRolePosition(onlyDefault, roles)).toBe(0);
    expect(getMemberRoleColor(onlyDefault, roles)).toBeNull();
  });

  it('picks the highest role, the highest shown separately, the highest with a colour', () => {
    const many = member('x', ['low', 'admin', 'helper', 'mod']);
    expect(getTopRole(many, roles)?.id).toBe('admin');
    // Equal positions: by name, so Helper ranks before Moderator.
    expect(getHoistedRole(many, roles)?.id).toBe('helper');
    expect(getMemberRoleColor(many, roles)).toBe('#ff0000');
  });

  it('sorts by position, then name in the current language, or by a given comparison', () => {
    const list = [role('a', 1, { name: 'Level 10' }), role('b', 3), role('c', 1, { name: 'Level 2' })];
    expect(sortRoles(list).map((entry) => entry.id)).toEqual(['b', 'c', 'a']);
    // A comparison that finds every name equal keeps the given order among equal positions.
    expect(sortRoles(list, () => 0).map((entry) => entry.id)).toEqual(['b', 'a', 'c']);
    expect(list.map((entry) => entry.id)).toEqual(['a', 'b', 'c']);
  });

  it.each([
    [null, 'Display'],
    ['Nick', 'Nick'],
    ['   ', 'Display'],
  ])('shows nickname %j as %s', (nickname, expected) => {
    expect(getMemberDisplayName({ nickname, displayName: 'Display' })).toBe(expected);
  });
});

describe('groupMembersForList', () => {
  const alpha = role('alpha', 4, { name: 'Alpha', displaySeparately: true });
  const beta = role('beta', 4, { name: 'Beta', displaySeparately: true });
  const top = role('top', 9, { name: 'Top' });
  const list = [alpha, beta, top, everyone];

  const grouped = (members: ServerMember[], options?: Parameters<typeof groupMembersForList>[2]) =>
    groupMembersForList(members, list, options).map((group) => [group.key, group.title, group.members.map((m) => m.userId)]);

  it('groups by hoisted role, then online, then offline', () => {
    const members = [
      member('zed', ['beta'], { status: 'idle' }),
      member('amy', ['alpha'], { status: 'dnd' }),
      member('bob', ['alpha'], { nickname: 'Aaron' }),
      member('cat', ['top']),
      member('dan', []),
      member('eve', ['alpha'], { status: 'offline' }),
      member('fay', ['top'], { status: 'offline' }),
      member('gus', [], { status: 'offline' }),
      member('abe', ['beta', 'top'], { status: 'offline' }),
    ];
    expect(grouped(members)).toEqual([
      ['role:alpha', 'Alpha', ['bob', 'amy']],
      ['role:beta', 'Beta', ['zed']],
      ['online', 'Online', ['cat', 'dan']],
      ['offline', 'Offline', ['abe', 'fay', 'eve', 'gus']],
    ]);
  });

  it('leaves out empty groups and takes the titles of the language or the caller', () => {
    useSettingsStore.getState().setLocalePreference('tr');
    expect(grouped([member('a', [], { status: 'offline' })])).toEqual([['offline', 'Çevrim dışı', ['a']]]);
    expect(grouped([member('a', [])], { titles: { online: 'On', offline: 'Off' } })).toEqual([['online', 'On', ['a']]]);
    expect(grouped([])).toEqual([]);
  });

  it.each([
    ['tr', ['Cem', 'Çağla', 'Irmak', 'İlkay', 'user2', 'user10']],
    ['en', ['Çağla', 'Cem', 'İlkay', 'Irmak', 'user2', 'user10']],
  ] as const)('orders names with the %s collator: letters and digit runs', (locale, expected) => {
    useSettingsStore.getState().setLocalePreference(locale);
    const names = ['user10', 'user2', 'İlkay', 'Irmak', 'Çağla', 'Cem'].map((name) => member(name, []));
    expect(groupMembersForList(names, list)[0]?.members.map((m) => m.userId)).toEqual(expected);
  });
});

describe('permission catalogue', () => {
  it('lists the 25 permissions in order with translated texts', () => {
    expect(serverPermissionCatalog).toHaveLength(25);
    const options = getPermissionOptions((key, params) => translateFor('en', key, params));
    expect(options[0]).toEqual({
      value: 'Administrator',
      label: 'Administrator',
      description: 'Unlocks all server actions, but still respects role hierarchy.',
    });
    expect(options.map((option) => option.value).slice(-3)).toEqual(['Connect', 'Speak', 'Stream']);
    expect(getPermissionOptions((key) => translateFor('tr', key))[18]).toMatchObject({
      value: 'TimeoutMembers',
      label: 'Zaman aşımı uygula',
    });
    for (const option of options) expect(option.label).not.toMatch(/^serverPermissions\./);
  });
});
