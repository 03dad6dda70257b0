import type { NamespaceMessages } from '../../types';
import { paramText } from '../../params';

// The permissions tab of the server settings and its full rule editor.
export const serverPermissionsTab = {
  'serverSettings.permissions.resourceTitle': 'Where the rules apply',
  'serverSettings.permissions.resourceBody': 'Pick a category or a channel to shape who may see and use it.',
  'serverSettings.permissions.categoryChip': 'Category',
  'serverSettings.permissions.channelChip': 'Channel',
  'serverSettings.permissions.categoriesTab': 'Categories',
  'serverSettings.permissions.channelsTab': 'Channels',
  'serverSettings.permissions.selectCategory': 'Category',
  'serverSettings.permissions.selectChannel': 'Channel',
  'serverSettings.permissions.noResource': 'There is nothing to choose from',
  'serverSettings.permissions.resourceNone': 'Nothing selected',
  'serverSettings.permissions.resourceCategory': ({ value }) => `Category · ${paramText(value)}`,
  'serverSettings.permissions.resourceChannel': ({ value }) => `Channel · ${paramText(value)}`,
  'serverSettings.permissions.editorTitle': 'Permission rules',
  'serverSettings.permissions.editorBody': 'Each rule allows or denies permissions for everyone, a role or a member.',
  'serverSettings.permissions.selectedSurfaceLabel': 'Editing',
  'serverSettings.permissions.newRule': 'New rule',
  'serverSettings.permissions.saveBusy': 'Saving...',
  'serverSettings.permissions.empty': 'There are no custom permission rules yet. Add one to start shaping this surface.',
  'serverSettings.permissions.targetType': 'Applies to',
  'serverSettings.permissions.targetTypeEveryone': 'Everyone',
  'serverSettings.permissions.targetTypeRole': 'Role',
  'serverSettings.permissions.targetTypeMember': 'Member',
  'serverSettings.permissions.noRole': 'No role',
  'serverSettings.permissions.noMember': 'No member',
  'serverSettings.permissions.allowState': 'Allowed',
  'serverSettings.permissions.denyState': 'Denied',
  'serverSettings.permissions.loading': 'Loading the rules...',
} satisfies NamespaceMessages<`serverSettings.${string}`>;
