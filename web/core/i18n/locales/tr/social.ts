import type { SameKeysAs } from '../../types';
import type { social as en } from '../en/social';
import { socialFriends } from './socialFriends';
import { socialConversation } from './socialConversation';
import { socialInbox } from './socialInbox';
import { socialActions } from './socialActions';

export const social = {
  ...socialActions,
  ...socialInbox,
  ...socialFriends,
  ...socialConversation,
  'social.directMessageOpenFailed': 'Direkt mesaj açılamadı.',
  'social.serverInviteSendFailed': 'Sunucu daveti gönderilemedi.',
  'social.userBlockFailed': 'Kullanıcı engellenemedi.',
  'social.userUnblockFailed': 'Kullanıcı engeli kaldırılamadı.',
  'social.memberDirectoryLoadFailed': 'Üye listesi yüklenemedi.',
  'social.groupCreateFailed': 'Grup oluşturulamadı.',
} satisfies SameKeysAs<typeof en>;
