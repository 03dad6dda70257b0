import type { SameKeysAs } from '../../types';
import type { connection as en } from '../en/connection';

export const connection = {
  'connection.reconnectingTitle': 'Yeniden bağlanılıyor',
  'connection.reconnectingBody': 'Canlı akış yeniden kuruluyor. Oda, mesaj ve durum verileri geri yükleniyor.',
  'connection.disconnectedTitle': 'Bağlantı kesildi',
  'connection.disconnectedBody': 'Mesajlar ve gerçek zamanlı durumlar durakladı. Otomatik deneme sürüyor, istersen hemen tekrar bağlanabilirsin.',
  'connection.reconnect': 'Tekrar bağlan',
  'connection.connecting': 'Bağlanıyor...',
} satisfies SameKeysAs<typeof en>;
