import type { SameKeysAs } from '../../types';
import type { invite as en } from '../en/invite';

// Invites outside the invite screens' own namespaces.
export const invite = {
  'invite.error.prepareFailed': 'Davet bağlantısı hazırlanamadı.',
} satisfies SameKeysAs<typeof en>;
