import type { SameKeysAs } from '../../types';
import type { presence as en } from '../en/presence';

export const presence = {
  'presence.online': 'Çevrim içi',
  'presence.idle': 'Dışarıda',
  'presence.dnd': 'Meşgul',
  'presence.offline': 'Çevrim dışı',
  'presence.menu': 'Durum',
  'presence.error.updateFailed': 'Durum güncellenemedi.',
} satisfies SameKeysAs<typeof en>;
