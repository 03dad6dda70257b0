import { paramText } from '../../params';
import type { SameKeysAs } from '../../types';
import type { chatReactions as en } from '../en/chatReactions';

export const chatReactions = {
  'chat.reactionPicker.title': 'Tepki seç',
  'chat.reactionPicker.subtitle': 'Unicode emojiler ve varsa sunucu emojileri',
  'chat.reactionPicker.unicodeTitle': 'Unicode',
  'chat.reactionPicker.unicodeAria': 'Unicode emoji seçimi',
  'chat.reactionPicker.pickEmoji': ({ emoji }) => `${paramText(emoji)} ile tepki ver`,
  'chat.reactionPicker.customTitle': 'Sunucu emojileri',
  'chat.reactionPicker.loading': 'Emojiler yükleniyor...',
  'chat.reactionPicker.customAria': 'Sunucu emoji seçimi',
  'chat.reactionPicker.empty': 'Bu sunucuda henüz emoji yok.',
  'chat.reaction.emojiFallback': 'Emoji',
  'chat.reaction.count': ({ count }) => `${paramText(count, '0')} tepki`,
  'chat.reaction.removeOwn': 'Tepkimi kaldır',
  'chat.reaction.clearAll': 'Tüm tepkileri temizle',
  'chat.reaction.usersTitle': 'Tepki verenler',
  'chat.reaction.usersLoading': 'Tepki verenler yükleniyor...',
  'chat.reaction.usersEmpty': 'Bu tepki için görüntülenecek kullanıcı bulunamadı.',
  'chat.reaction.remove': 'Kaldır',
  'chat.reactionApplyFailed': 'Tepki uygulanamadı.',
  'chat.reactionUsersLoadFailed': 'Tepki detayları yüklenemedi.',
  'chat.reactionRemoveFailed': 'Tepki kaldırılamadı.',
  'chat.reactionsClearFailed': 'Tepkiler temizlenemedi.',
} satisfies SameKeysAs<typeof en>;
