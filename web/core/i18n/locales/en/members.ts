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
  // The members panel and its cards.
  'members.listLabel': 'Members',
  'members.loadMore.fetch': 'Load more members',
  'members.loadMore.render': 'Show more members',
  'members.placeholder.title': 'Standing by',
  'members.placeholder.body': 'The team view opens here when an active server is selected.',
  'members.status.serverMuted': 'Muted on the server',
  'members.status.localMuted': 'Muted for you',
  'members.status.timedOut': 'In timeout',
} satisfies NamespaceMessages<`members.${string}`>;
