import type { NamespaceMessages } from '../../types';
import { paramText } from '../../params';
import { serverPermissionsTab } from './serverPermissionsTab';
import { serverRoles } from './serverRoles';
import { serverSettingsTabs } from './serverSettingsTabs';

// The frame of the server settings, the invite lifetimes and copy buttons, and the override texts
// the sidebar's editor shares with the permissions tab; the tabs bring the rest of the namespace.
export const serverSettings = {
  ...serverRoles,
  ...serverPermissionsTab,
  ...serverSettingsTabs,
  'serverSettings.modal.closeAria': 'Close server settings',
  'serverSettings.modal.kicker': 'Server settings',
  'serverSettings.modal.body': 'Manage how this server looks and who may do what in it.',
  'serverSettings.invites.lifetimeUnlimited': 'Permanent',
  'serverSettings.invites.lifetimeExpired': 'Expired',
  'serverSettings.invites.lifetimeDaysHours': ({ days, hours }) => `${paramText(days, '0')}d ${paramText(hours, '0')}h left`,
  'serverSettings.invites.lifetimeHoursMinutes': ({ hours, minutes }) =>
    `${paramText(hours, '0')}h ${paramText(minutes, '0')}m left`,
  'serverSettings.invites.lifetimeMinutes': ({ minutes }) => `${paramText(minutes, '0')}m left`,
  'serverSettings.permissions.allow': 'Allow',
  'serverSettings.permissions.deny': 'Deny',
  'serverSettings.permissions.remove': 'Remove',
  'serverSettings.permissions.save': 'Save permissions',
  'serverSettings.permissions.roleLabel': 'Role',
  'serverSettings.permissions.memberLabel': 'Member',
  'serverSettings.permissions.updateSuccess': 'Permissions updated',
  'serverSettings.permissionsLoadFailed': 'The permissions could not be loaded.',
  'serverSettings.permissionsUpdateFailed': 'The permissions could not be updated.',
  'serverSettings.permissions.group.server.title': 'Server',
  'serverSettings.permissions.group.server.body': 'Settings, channels and roles of the whole server.',
  'serverSettings.permissions.group.invites.title': 'Invites',
  'serverSettings.permissions.group.invites.body': 'Who may bring new people in.',
  'serverSettings.permissions.group.moderation.title': 'Moderation',
  'serverSettings.permissions.group.moderation.body': 'Keeping members and messages in order.',
  'serverSettings.permissions.group.reactions.title': 'Reactions and emojis',
  'serverSettings.permissions.group.reactions.body': 'Reacting to messages and the server\'s emojis.',
  'serverSettings.permissions.group.channel.title': 'Channel',
  'serverSettings.permissions.group.channel.body': 'Seeing, reading, writing and talking in channels.',
  'serverSettings.invites.copied': 'Copied',
  'serverSettings.invites.copyLink': 'Copy link',
  'serverSettings.invites.copyCode': 'Copy code',
} satisfies NamespaceMessages<`serverSettings.${string}`>;
