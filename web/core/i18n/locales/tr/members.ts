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
} satisfies SameKeysAs<typeof en>;
