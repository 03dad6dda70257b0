import type { SameKeysAs } from '../../types';
import type { channelSidebar as en } from '../en/channelSidebar';
import { channelSidebarVoice } from './channelSidebarVoice';

// The channel sidebar: the server header and its menu, the tree and its drag and drop.
export const channelSidebar = {
  ...channelSidebarVoice,
  'channelSidebar.serverMenuAria': '{name} menüsü',
  'channelSidebar.backgroundAlt': '{name} arka planı',
  'channelSidebar.serverMenu.settings': 'Sunucu ayarları',
  'channelSidebar.serverMenu.invite': 'Davet oluştur',
  'channelSidebar.serverMenu.createChannel': 'Kanal oluştur',
  'channelSidebar.serverMenu.createCategory': 'Kategori oluştur',
  'channelSidebar.serverMenu.deleteServer': 'Sunucuyu sil',
  'channelSidebar.serverMenu.leaveServer': 'Sunucudan ayrıl',
  'channelSidebar.toolbar.channels': 'Kanallar',
  'channelSidebar.toolbar.addChannel': 'Kanal ekle',
  'channelSidebar.toolbar.addCategory': 'Kategori ekle',
  'channelSidebar.voice.connected': 'Bağlı',
  'channelSidebar.preview.moveTextChannel': 'Metin kanalını taşı',
  'channelSidebar.preview.moveVoiceChannel': 'Ses kanalını taşı',
  'channelSidebar.preview.moveCategory': 'Kategoriyi taşı',
  'channelSidebar.reorderFailed': 'Kanal sıralaması kaydedilemedi.',
  'channelSidebar.pending.kicker': 'Kanallar',
  'channelSidebar.pending.body': 'Bu pencere henüz kullanılamıyor.',
} satisfies SameKeysAs<typeof en>;
