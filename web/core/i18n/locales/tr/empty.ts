import type { SameKeysAs } from '../../types';
import type { empty as en } from '../en/empty';

export const empty = {
  'empty.kicker': 'Sunucular',
  'empty.title': 'Henüz bir çalışma alanın yok',
  'empty.body': 'Grubun için bir sunucu oluştur ya da bir davet koduyla katıl.',
  'empty.addServer': 'Sunucu oluştur veya katıl',
} satisfies SameKeysAs<typeof en>;
