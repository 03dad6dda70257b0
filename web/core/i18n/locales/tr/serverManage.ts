import type { SameKeysAs } from '../../types';
import type { serverManage as en } from '../en/serverManage';

export const serverManage = {
  'serverManage.kicker': 'Sunucu',
  'serverManage.title.delete': 'Sunucuyu sil',
  'serverManage.title.leave': 'Sunucudan ayrıl',
  'serverManage.body.delete': 'Bu işlem geri alınamaz. Devam etmek için sunucu adını aynen yaz.',
  'serverManage.body.leave': 'Bir davetle yeniden katılana kadar kanallarına erişemezsin.',
  'serverManage.detail.delete': 'tüm kanalları, mesajları ve rolleriyle birlikte silinecek.',
  'serverManage.detail.leave': 'sunucu listenden kaldırılacak.',
  'serverManage.confirmLabel': 'Sunucu adı',
  'serverManage.confirmHint': 'Devam etmek için tam olarak {name} yaz.',
  'serverManage.action.delete': 'Sunucuyu sil',
  'serverManage.action.leave': 'Sunucudan ayrıl',
  'serverManage.success.delete': 'Sunucu silindi',
  'serverManage.success.leave': 'Sunucudan ayrıldın',
  'serverManage.error.delete': 'Sunucu silinemedi',
  'serverManage.error.leave': 'Sunucudan ayrılınamadı',
} satisfies SameKeysAs<typeof en>;
