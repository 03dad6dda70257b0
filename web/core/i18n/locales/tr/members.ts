import type { SameKeysAs } from '../../types';
import type { members as en } from '../en/members';

export const members = {
  'members.group.online': 'Çevrim içi',
  'members.group.offline': 'Çevrim dışı',
  'members.popout.fullProfile': 'Tam profili görüntüle',
  'members.popout.moreRoles': 'Tüm rolleri göster',
  'members.popout.roles': 'Roller',
  'members.popout.rolesEmpty': 'Bu kullanıcı için özel rol yok.',
  'members.popout.note': 'Not',
  'members.popout.noteVisibleOnlyToYou': 'Yalnızca sana görünür',
  'members.popout.noteLoading': 'Not yükleniyor...',
  'members.popout.notePlaceholder': 'Bu kullanıcı için özel bir not ekle',
  'members.popout.noteSaving': 'Kaydediliyor...',
  'members.popout.noteSaveFailed': 'Kişisel not kaydedilemedi',
  // The members panel and its cards.
  'members.listLabel': 'Üyeler',
  'members.loadMore.fetch': 'Daha fazla üye yükle',
  'members.loadMore.render': 'Daha fazla üye göster',
  'members.placeholder.title': 'Hazır bekliyor',
  'members.placeholder.body': 'Aktif bir sunucu seçildiğinde ekip görünümü burada açılır.',
  'members.status.serverMuted': 'Sunucuda susturuldu',
  'members.status.localMuted': 'Senin için susturuldu',
  'members.status.timedOut': 'Zaman aşımında',
} satisfies SameKeysAs<typeof en>;
