import type { NamespaceMessages } from '../../types';

// The core's member grouping needs these two; the members panel brings the rest of the namespace.
export const members = {
  'members.group.online': 'Online',
  'members.group.offline': 'Offline',
  // The member popout.
  'members.popout.fullProfile': 'View full profile',
  'members.popout.moreRoles': 'Show all roles',
  'members.popout.roles': 'Roles',
  'members.popout.rolesEmpty': 'There are no custom roles for this user.',
  'members.popout.note': 'Note',
  'members.popout.noteVisibleOnlyToYou': 'Visible only to you',
  'members.popout.noteLoading': 'Loading note...',
  'members.popout.notePlaceholder': 'Add a private note for this user',
  'members.popout.noteSaving': 'Saving...',
  'members.popout.noteSaveFailed': 'Private note could not be saved',
} satisfies NamespaceMessages<`members.${string}`>;
