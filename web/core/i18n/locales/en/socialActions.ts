import type { NamespaceMessages } from '../../types';

// The person actions that menus share: messaging and blocking.
export const socialActions = {
  'social.actions.message': 'Message',
  'social.actions.block': 'Block',
  'social.actions.unblock': 'Remove block',
  'social.actions.blocking': 'Blocking…',
  'social.actions.unblocking': 'Removing block…',
} satisfies NamespaceMessages<`social.${string}`>;
