// Which administration controls a user sees, in one place so every gate can be
// read (and tested) side by side.
import { hasServerPermission } from '../core/permissions';
import type { PermissionName, Server } from '../core/records';

type ServerLike = Pick<Server, 'ownerId' | 'currentUserPermissions'> | null | undefined;
type UserId = string | null | undefined;

export function isServerOwner(server: ServerLike, userId: UserId): boolean {
  return !!server && typeof userId === 'string' && userId !== '' && server.ownerId === userId;
}

/** The owner deletes a server; everyone else can only leave it. */
export type ServerExitMode = 'delete' | 'leave';

export function serverExitMode(server: ServerLike, userId: UserId): ServerExitMode {
  return isServerOwner(server, userId) ? 'delete' : 'leave';
}

export type ServerSettingsTab = 'general' | 'permissions' | 'roles' | 'emojis' | 'moderation' | 'bans' | 'invites';

interface ServerSettingsAccess {
  manageSettings: boolean;
  editChannels: boolean;
  manageRoles: boolean;
  manageEmojis: boolean;
  moderate: boolean;
  createInvites: boolean;
  manageInvites: boolean;
  /** The tabs shown, in navigation order. */
  tabs: ServerSettingsTab[];
  /** The tab the settings open on. */
  firstTab: ServerSettingsTab;
  /** At least one tab is allowed: every way into the settings opens them then, and only then. */
  canOpen: boolean;
}

const moderationPermissions: PermissionName[] = ['ManageRoles', 'KickMembers', 'MuteMembers', 'BanMembers', 'TimeoutMembers'];

/** The settings tabs a user may use; the owner and `Administrator` pass every test. */
export function serverSettingsAccess(server: ServerLike, userId: UserId): ServerSettingsAccess {
  const has = (permission: PermissionName) => hasServerPermission(server, permission, userId);
  const flags = {
    manageSettings: has('ManageServerSettings'),
    editChannels: has('EditChannels'),
    manageRoles: has('ManageRoles'),
    manageEmojis: has('ManageCustomEmoji'),
    moderate: moderationPermissions.some(has),
    createInvites: has('CreateInvites'),
    manageInvites: has('ManageInvites'),
  };
  const shown: Array<[ServerSettingsTab, boolean]> = [
    ['general', flags.manageSettings],
    ['permissions', flags.editChannels],
    ['roles', flags.manageRoles],
    ['emojis', flags.manageEmojis],
    ['moderation', flags.moderate],
    ['bans', flags.moderate],
    ['invites', flags.createInvites || flags.manageInvites],
  ];
  const tabs = shown.filter(([, allowed]) => allowed).map(([tab]) => tab);
  return { ...flags, tabs, firstTab: tabs[0] ?? 'general', canOpen: tabs.length > 0 };
}
