import type { SameKeysAs } from '../../types';
import type { common as en } from '../en/common';
import { plural } from '../../plural';

export const common = {
  'common.add': 'Ekle',
  'common.cancel': 'İptal',
  'common.close': 'Kapat',
  'common.create': 'Oluştur',
  'common.creating': 'Oluşturuluyor...',
  'common.default': 'Varsayılan',
  'common.delete': 'Sil',
  'common.deleting': 'Siliniyor...',
  'common.loading': 'Yükleniyor...',
  'common.none': 'Yok',
  'common.open': 'Aç',
  'common.permissions': 'İzinler',
  'common.processing': 'İşleniyor...',
  'common.retry': 'Yeniden dene',
  'common.save': 'Kaydet',
  'common.search': 'Ara',
  'common.settings': 'Ayarlar',
  'common.system': 'Sistem',
  'common.unknown': 'Bilinmiyor',
  'common.botBadge': 'BOT',
  'common.membersCount': plural({ one: '{count} üye', other: '{count} üye' }),
  'common.peopleCount': plural({ one: '{count} kişi', other: '{count} kişi' }),
  'common.updatedAt': 'Son güncelleme {value}',
  'common.loadMore': 'Daha fazla yükle',
  'common.download': 'İndir',
} satisfies SameKeysAs<typeof en>;
