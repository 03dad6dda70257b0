// What the channel sidebar offers a user, and the entries of its menus, as
// plain lists so every gate can be read and tested side by side.
import { hasServerPermission } from '../../core/permissions';
import type { PermissionName, Server } from '../../core/records';
import { serverExitMode, serverSettingsAccess, type ServerExitMode } from '../permissions';

type ServerLike = Pick<Server, 'ownerId' | 'currentUserPermissions'> | null | undefined;

export interface SidebarAccess {
  /** Any settings tab is open to the user. */
  serverSettings: boolean;
  createInvites: boolean;
  createChannels: boolean;
  editChannels: boolean;
  deleteChannels: boolean;
  manageChannelOrder: boolean;
  exitMode: ServerExitMode;
}

export function sidebarAccess(server: ServerLike, userId: string | null | undefined): SidebarAccess {
  const has = (permission: PermissionName) => hasServerPermission(server, permission, userId);
  return {
    serverSettings: serverSettingsAccess(server, userId).canOpen,
    createInvites: has('CreateInvites'),
    createChannels: has('CreateChannels'),
    editChannels: has('EditChannels'),
    deleteChannels: has('DeleteChannels'),
    manageChannelOrder: has('ManageChannelOrder'),
    exitMode: serverExitMode(server, userId),
  };
}

export type ServerMenuAction = 'settings' | 'invite' | 'createChannel' | 'createCategory' | 'deleteServer' | 'leaveServer';
export type EntityMenuAction = 'createChannel' | 'settings' | 'permissions' | 'delete';

export type MenuEntry<A extends string> = { kind: 'item'; action: A; disabled?: boolean } | { kind: 'separator' };

const separator = { kind: 'separator' } as const;
const item = <A extends string>(action: A, disabled = false): MenuEntry<A> => ({ kind: 'item', action, disabled });

/** The server menu: everyone gets at least a separator and the way out. */
export function serverMenuEntries(access: SidebarAccess): MenuEntry<ServerMenuAction>[] {
  const entries: MenuEntry<ServerMenuAction>[] = [];
  if (access.serverSettings) entries.push(item('settings'));
  if (access.createInvites) entries.push(item('invite'));
  if (access.createChannels) {
    if (entries.length > 0) entries.push(separator);
    entries.push(item('createChannel'), item('createCategory'));
  }
  entries.push(separator, item(access.exitMode === 'delete' ? 'deleteServer' : 'leaveServer'));
  return entries;
}

/**
 * The menu of a category or channel row, or null when it does not open. The
 * settings entries stay in sight, dimmed, for those who may not edit.
 */
export function entityMenuEntries(access: SidebarAccess, itemType: 'category' | 'channel'): MenuEntry<EntityMenuAction>[] | null {
  const opens =
    itemType === 'category'
      ? access.createChannels || access.editChannels || access.deleteChannels
      : access.editChannels || access.deleteChannels;
  if (!opens) return null;
  const entries: MenuEntry<EntityMenuAction>[] = [];
  if (itemType === 'category' && access.createChannels) {
    entries.push(item('createChannel'));
    if (access.editChannels || access.deleteChannels) entries.push(separator);
  }
  entries.push(item('settings', !access.editChannels), item('permissions', !access.editChannels));
  if (access.deleteChannels) entries.push(item('delete'));
  return entries;
}
