import { describe, expect, it } from 'vitest';
import type { PermissionName } from '../../core/records';
import { makeServer } from '../../core/test/storeFactories';
import { entityMenuEntries, serverMenuEntries, sidebarAccess, type MenuEntry } from './sidebarAccess';

const viewer = 'viewer';
const accessWith = (permissions: PermissionName[], owner = false) =>
  sidebarAccess(makeServer({ ownerId: owner ? viewer : 'someone-else', currentUserPermissions: permissions }), viewer);

/** A menu as text: actions, "(off)" for a dimmed one, "|" for a separator. */
const read = <A extends string>(entries: MenuEntry<A>[] | null) =>
  entries?.map((entry) => (entry.kind === 'separator' ? '|' : `${entry.action}${entry.disabled ? '(off)' : ''}`)).join(' ') ?? null;

describe('the server menu', () => {
  it.each<[string, PermissionName[], boolean, string]>([
    ['the owner may do everything and deletes', [], true, 'settings invite | createChannel createCategory | deleteServer'],
    ['an administrator may do everything but leaves', ['Administrator'], false, 'settings invite | createChannel createCategory | leaveServer'],
    ['a member without any of the permissions still leaves', ['SendMessages', 'Connect'], false, '| leaveServer'],
    ['managing invites opens the settings', ['ManageInvites'], false, 'settings | leaveServer'],
    ['creating invites alone opens its tab in the settings too', ['CreateInvites'], false, 'settings invite | leaveServer'],
    ['a ban-only moderator reaches the settings', ['BanMembers'], false, 'settings | leaveServer'],
    ['creating channels alone needs no first separator', ['CreateChannels'], false, 'createChannel createCategory | leaveServer'],
    ['editing channels opens the permissions tab', ['EditChannels'], false, 'settings | leaveServer'],
  ])('%s', (_case, permissions, owner, expected) => {
    expect(read(serverMenuEntries(accessWith(permissions, owner)))).toBe(expected);
  });
});

describe('the menus of categories and channels', () => {
  it.each<[string, PermissionName[], string | null, string | null]>([
    ['the owner', ['SendMessages'], 'createChannel | settings permissions delete', 'settings permissions delete'],
    ['creating channels alone: a category menu without its settings, and no channel menu', ['CreateChannels'], 'createChannel settings(off) permissions(off)', null],
    ['deleting alone: dimmed settings and an active delete', ['DeleteChannels'], 'settings(off) permissions(off) delete', 'settings(off) permissions(off) delete'],
    ['editing alone', ['EditChannels'], 'settings permissions', 'settings permissions'],
    ['creating and deleting', ['CreateChannels', 'DeleteChannels'], 'createChannel | settings(off) permissions(off) delete', 'settings(off) permissions(off) delete'],
    ['none of them: no menu', ['ManageChannelOrder', 'ManageRoles'], null, null],
  ])('%s', (who, permissions, categoryMenu, channelMenu) => {
    const access = accessWith(permissions, who === 'the owner');
    expect(read(entityMenuEntries(access, 'category'))).toBe(categoryMenu);
    expect(read(entityMenuEntries(access, 'channel'))).toBe(channelMenu);
  });

  it('gates dragging on arranging the channels', () => {
    expect(accessWith(['ManageChannelOrder']).manageChannelOrder).toBe(true);
    expect(accessWith(['EditChannels', 'CreateChannels']).manageChannelOrder).toBe(false);
    expect(accessWith([], true).manageChannelOrder).toBe(true);
  });
});
