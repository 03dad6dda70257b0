import type { NamespaceMessages } from '../../types';

// Invites outside the invite screens' own namespaces.
export const invite = {
  'invite.error.prepareFailed': 'The invite link could not be prepared.',
} satisfies NamespaceMessages<`invite.${string}`>;
