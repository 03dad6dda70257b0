import type { NamespaceMessages } from '../../types';

// The core's member grouping needs these two; the members panel brings the rest of the namespace.
export const members = {
  'members.group.online': 'Online',
  'members.group.offline': 'Offline',
} satisfies NamespaceMessages<`members.${string}`>;
