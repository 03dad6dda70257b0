import type { NamespaceMessages } from '../../types';

// Mentions of members and roles.
export const mentions = {
  'mentions.labelFallback': 'mention',
  'mentions.roleFallback': 'role',
  'mentions.roleTypeLabel': 'Role',
  'mentions.section.users': 'Users',
  'mentions.section.roles': 'Roles',
  'mentions.suggestions': 'Mention suggestions',
} satisfies NamespaceMessages<`mentions.${string}`>;
