import type { NamespaceMessages } from '../../types';
import { plural } from '../../plural';

// The server dock; the channel sidebar brings the rest of the namespace.
export const serverSidebar = {
  'serverSidebar.dockLabel': 'Servers',
  'serverSidebar.homeAria': 'Quorvel home space',
  'serverSidebar.homeAriaUnread': plural({ one: 'Quorvel home space, {count} unread', other: 'Quorvel home space, {count} unread' }),
  'serverSidebar.addServer': 'Create or join a server',
  'serverSidebar.menu.settings': 'Server settings',
  'serverSidebar.menu.delete': 'Delete server',
  'serverSidebar.menu.leave': 'Leave server',
} satisfies NamespaceMessages<`serverSidebar.${string}`>;
