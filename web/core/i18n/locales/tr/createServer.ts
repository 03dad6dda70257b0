import type { SameKeysAs } from '../../types';
import type { createServer as en } from '../en/createServer';

export const createServer = {
  'createServer.modal.createKicker': 'Yeni sunucu',
  'createServer.modal.joinKicker': 'Davet',
  'createServer.modal.createTitle': 'Sunucunu oluştur',
  'createServer.modal.joinTitle': 'Bir sunucuya katıl',
  'createServer.modal.createBody': 'Ona bir ad ver; kanallar, roller ve simge sonra gelebilir.',
  'createServer.modal.joinBody': 'Aldığın davet kodunu veya davet bağlantısını yapıştır.',
  'createServer.modal.tabCreate': 'Oluştur',
  'createServer.modal.tabJoin': 'Katıl',
  'createServer.modal.nameLabel': 'Sunucu adı',
  'createServer.modal.namePlaceholder': 'Örneğin: Hafta sonu oyuncuları',
  'createServer.modal.createSubmit': 'Sunucu oluştur',
  'createServer.modal.joinCodeLabel': 'Davet kodu veya bağlantısı',
  'createServer.modal.joinCodePlaceholder': 'Kodunu veya quorvel://invite/... linkini yapıştır',
  'createServer.modal.joinSubmit': 'Sunucuya katıl',
  'createServer.modal.validating': 'Kontrol ediliyor...',
  'createServer.error.generic': 'Sunucu oluşturulurken bir sorun oluştu.',
  'createServer.error.invalidInvite': 'Davet kodu geçersiz.',
} satisfies SameKeysAs<typeof en>;
