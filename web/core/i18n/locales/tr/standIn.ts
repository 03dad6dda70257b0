import type { SameKeysAs } from '../../types';
import type { standIn as en } from '../en/standIn';

export const standIn = {
  'standIn.members.label': 'Üyeler',
  'standIn.inbox.label': 'Sohbetler',
  'standIn.conversation.none': 'Soldan bir sohbet seç.',
  'standIn.conversation.draft': '{name} ile yeni sohbet',
  'standIn.profile.logout': 'Çıkış yap',
  'standIn.profile.screenShare': 'Ekran paylaşımı',
  'standIn.picker.name': 'Grup adı',
} satisfies SameKeysAs<typeof en>;
