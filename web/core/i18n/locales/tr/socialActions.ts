import type { SameKeysAs } from '../../types';
import type { socialActions as en } from '../en/socialActions';

// The person actions that menus share: messaging and blocking.
export const socialActions = {
  'social.actions.message': 'Mesaj gönder',
  'social.actions.block': 'Engelle',
  'social.actions.unblock': 'Engeli kaldır',
  'social.actions.blocking': 'Engelleniyor…',
  'social.actions.unblocking': 'Engel kaldırılıyor…',
} satisfies SameKeysAs<typeof en>;
