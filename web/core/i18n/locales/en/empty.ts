import type { NamespaceMessages } from '../../types';

// The centre of the server workspace while no server is open.
export const empty = {
  'empty.kicker': 'Servers',
  'empty.title': 'You do not have a workspace yet',
  'empty.body': 'Create a server for your group, or join one with an invite code.',
  'empty.addServer': 'Create or join a server',
} satisfies NamespaceMessages<`empty.${string}`>;
