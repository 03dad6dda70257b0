import type { SameKeysAs } from '../../types';
import type { moderation as en } from '../en/moderation';

// What the viewer does to another member: their volume for the viewer, and the
// moderators' voice actions.
export const moderation = {
  'moderation.audio.volume': 'Kullanıcı ses düzeyi',
  'moderation.audio.volumeAria': 'Bu kullanıcının sende ses düzeyi',
  'moderation.audio.localMute': 'Benim için sustur',
  'moderation.menu.serverMute': 'Sunucuda sustur',
  'moderation.menu.moveTo': 'Şuraya taşı',
  'moderation.menu.moveHint': '{name} kişisini taşımak istediğin ses kanalını seç.',
  'moderation.menu.disconnect': 'Sesten çıkar',
  'moderation.moveMemberFailed': 'Üye bu ses kanalına taşınamadı.',
  'moderation.disconnectMemberFailed': 'Üye sesten çıkarılamadı.',
  'moderation.memberMuteUpdateFailed': 'Sunucudaki susturma durumu güncellenemedi.',
} satisfies SameKeysAs<typeof en>;
