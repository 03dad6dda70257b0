import type { SameKeysAs } from '../../types';
import type { serverSidebar as en } from '../en/serverSidebar';
import { plural } from '../../plural';

export const serverSidebar = {
  'serverSidebar.dockLabel': 'Sunucular',
  'serverSidebar.homeAria': 'Quorvel ana alanı',
  'serverSidebar.homeAriaUnread': plural({ one: 'Quorvel ana alanı, {count} okunmamış', other: 'Quorvel ana alanı, {count} okunmamış' }),
  'serverSidebar.addServer': 'Sunucu oluştur veya katıl',
  'serverSidebar.menu.settings': 'Sunucu ayarları',
  'serverSidebar.menu.delete': 'Sunucuyu sil',
  'serverSidebar.menu.leave': 'Sunucudan ayrıl',
} satisfies SameKeysAs<typeof en>;
