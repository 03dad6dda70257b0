import type { SameKeysAs } from '../../types';
import { paramText } from '../../params';
import type { common as en } from '../en/common';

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
  'common.membersCount': ({ count }) => `${paramText(count, '0')} üye`,
  'common.peopleCount': ({ count }) => `${paramText(count, '0')} kişi`,
  'common.updatedAt': 'Son güncelleme {value}',
  'common.loadMore': 'Daha fazla yükle',
  'common.download': 'İndir',
} satisfies SameKeysAs<typeof en>;
