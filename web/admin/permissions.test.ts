import { describe, expect, it } from 'vitest';
import type { PermissionName } from '../core/records';
import { makeServer } from '../core/test/storeFactories';
import { serverExitMode, serverSettingsAccess } from './permissions';

const me = 'me';
const server = (permissions: PermissionName[], ownerId = 'someone-else') => makeServer({ ownerId, currentUserPermissions: permissions });

describe('serverSettingsAccess', () => {
  it.each<[string, PermissionName[], string, string[]]>([
    ['nothing', [], 'other', []],
    ['the owner', [], me, ['general', 'permissions', 'roles', 'emojis', 'moderation', 'bans', 'invites']],
    ['Administrator alone', ['Administrator'], 'other', ['general', 'permissions', 'roles', 'emojis', 'moderation', 'bans', 'invites']],
    ['ManageRoles alone', ['ManageRoles'], 'other', ['roles', 'moderation', 'bans']],
    ['ManageInvites alone', ['ManageInvites'], 'other', ['invites']],
    ['CreateInvites and KickMembers', ['CreateInvites', 'KickMembers'], 'other', ['moderation', 'bans', 'invites']],
    ['EditChannels', ['EditChannels'], 'other', ['permissions']],
    ['ManageCustomEmoji', ['ManageCustomEmoji'], 'other', ['emojis']],
    ['chat permissions only', ['SendMessages', 'Connect'], 'other', []],
  ])('%s', (_label, permissions, ownerId, tabs) => {
    const access = serverSettingsAccess(server(permissions, ownerId === me ? me : ownerId), me);
    expect(access.tabs).toEqual(tabs);
    expect(access.canOpen).toBe(tabs.length > 0);
    // Bans share the moderation test and come after it, so they never open first.
    expect(access.firstTab).toBe(tabs[0] ?? 'general');
  });

  it('gives nothing without a server or a user', () => {
    expect(serverSettingsAccess(null, me).canOpen).toBe(false);
    expect(serverSettingsAccess(server([], me), null).canOpen).toBe(false);
  });
});

describe('serverExitMode', () => {
  it('lets the owner delete and everyone else leave', () => {
    expect(serverExitMode(server(['Administrator'], me), me)).toBe('delete');
    expect(serverExitMode(server(['Administrator']), me)).toBe('leave');
    expect(serverExitMode(server([], me), undefined)).toBe('leave');
  });
});
