import type { NamespaceMessages } from '../../types';

export const presence = {
  'presence.online': 'Online',
  'presence.idle': 'Away',
  'presence.dnd': 'Do not disturb',
  'presence.offline': 'Offline',
  'presence.menu': 'Status',
  'presence.error.updateFailed': 'Status could not be updated.',
} satisfies NamespaceMessages<`presence.${string}`>;
