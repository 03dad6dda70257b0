import type { SameKeysAs } from '../../types';
import type { inviteModal as en } from '../en/inviteModal';
import { plural } from '../../plural';

// The quick invite dialog and the copy buttons it shares with the invites tab.
export const inviteModal = {
  'inviteModal.kicker': 'Kişi davet et',
  'inviteModal.noPermission': 'Bu sunucuda yeni davet oluşturma iznin yok.',
  'inviteModal.manageBody': 'Bu kodu veya bağlantıyı paylaş. Daveti süresiz de yapabilirsin.',
  'inviteModal.createOnlyBody': 'Bu kodu veya bağlantıyı paylaş. 24 saat geçerli kalır.',
  'inviteModal.codeLabel': 'Davet kodu',
  'inviteModal.preparingCode': 'Hazırlanıyor...',
  'inviteModal.expiryAt': 'Bağlantı {value} zamanına kadar geçerli.',
  'inviteModal.expiryUnlimited': 'Bu bağlantının süresi dolmaz.',
  'inviteModal.preparingBody': 'Yeni bir davet hazırlanıyor.',
  'inviteModal.chipUnlimited': 'Süresiz',
  'inviteModal.chip24h': '24 saat',
  'inviteModal.maxUses': plural({ one: '{count} kullanım', other: '{count} kullanım' }),
  'inviteModal.unlimitedUses': 'Sınırsız kullanım',
  'inviteModal.toggleTitle': 'Süresiz davet',
  'inviteModal.toggleBody': 'Süresi hiç dolmayan yeni bir davet oluşturur.',
  'inviteModal.linkLabel': 'Davet bağlantısı',
  'inviteModal.preparingLink': 'Davet hazır olunca bağlantı burada görünür.',
  'inviteModal.closeWindow': 'Kapat',
} satisfies SameKeysAs<typeof en>;
