import type { SameKeysAs } from '../../types';
import type { externalLink as en } from '../en/externalLink';

export const externalLink = {
  'externalLink.error.openFailed': 'Bağlantı açılamadı.',
  'externalLink.modal.kicker': 'Harici bağlantı',
  'externalLink.modal.title': 'Quorvel dışına çıkıyorsun',
  'externalLink.modal.body':
    'Bu bağlantı seni uygulama dışındaki bir siteye götürecek. Gitmeden önce adresi kontrol etmen iyi olur.',
  'externalLink.modal.defaultTitle': 'Harici bağlantı',
  'externalLink.modal.open': 'Bağlantıyı aç',
  'externalLink.modal.opening': 'Açılıyor...',
} satisfies SameKeysAs<typeof en>;
