import type { SameKeysAs } from '../../types';
import type { channelSidebarVoice as en } from '../en/channelSidebarVoice';

// The people under the sidebar's voice channels, their menu and their drag.
export const channelSidebarVoice = {
  'channelSidebar.voice.dragToMove': 'Başka bir ses kanalına taşımak için sürükle',
  'channelSidebar.voice.streamOpen': 'Yayını izle',
  'channelSidebar.voice.streamClose': 'Yayını gizle',
  'channelSidebar.voice.liveBadge': 'CANLI',
  'channelSidebar.voice.serverMuted': 'Sunucuda susturuldu',
  'channelSidebar.voice.micOff': 'Mikrofon kapalı',
  'channelSidebar.voice.selfDeafened': 'Ses kapalı',
  'channelSidebar.voice.localMutedTitle': 'Sadece sende susturuldu',
  'channelSidebar.voice.openProfile': 'Profili aç',
  'channelSidebar.voice.inviteToServer': 'Sunucuya davet et',
  'channelSidebar.voice.inviteHint': 'Yetkin olan sunuculardan birini seç. Davet {name} kişisine direkt mesajdan 24 saatlik gider.',
  'channelSidebar.voice.localMuted': '{name} artık sadece sende susturuldu',
  'channelSidebar.voice.localUnmuted': '{name} için yerel susturma kaldırıldı',
  'channelSidebar.preview.voiceDrop': 'Taşımak için bir ses kanalına bırak',
} satisfies SameKeysAs<typeof en>;
