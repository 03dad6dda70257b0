import type { SameKeysAs } from '../../types';
import type { socialInbox as en } from '../en/socialInbox';
import { plural } from '../../plural';

export const socialInbox = {
  'social.inbox.kicker': 'Quorvel',
  'social.inbox.title': 'Sohbetler',
  'social.inbox.subtitle': plural({ one: '{count} sohbet • {activeCount} tanesinde aktif ses var', other: '{count} sohbet • {activeCount} tanesinde aktif ses var' }),
  'social.inbox.emptySubtitle': 'Sohbetlerin burada tek bir listede toplanacak.',
  'social.inbox.searchPlaceholder': 'Sohbetlerde ara',
  'social.inbox.searchAria': 'Sohbetlerde ada ya da mesaja göre ara',
  'social.inbox.filter.all': 'Tümü',
  'social.inbox.filter.direct': 'Direkt',
  'social.inbox.filter.group': 'Gruplar',
  'social.inbox.newDirectMessage': 'Yeni direkt mesaj',
  'social.inbox.groupLabel': 'Grup',
  'social.inbox.directLabel': 'Direkt mesaj',
  'social.inbox.inVoiceCount': plural({ one: 'Seste {count}', other: 'Seste {count}' }),
  'social.inbox.noMessages': 'Henüz mesaj yok',
  'social.inbox.noResultsTitle': 'Sonuç bulunamadı',
  'social.inbox.noResultsBody': 'Başka bir arama ya da filtre dene.',
  'social.inbox.noConversationsTitle': 'Henüz sohbet yok',
  'social.inbox.noConversationsBody': 'İlk direkt mesajın ya da grup sohbetin burada görünecek.',
  'social.inbox.directFallback': 'Direkt sohbet',
  'social.inbox.groupFallback': 'Grup sohbeti',
  'social.conversationCenter.directConversation': 'Direkt sohbet',
  'social.conversationCenter.groupConversation': 'Grup sohbeti',
  'social.conversationCenter.newConversation': 'Yeni direkt mesaj',
  'social.conversationCenter.groupSubtitle': plural({ one: '{count} üye / grup sohbeti', other: '{count} üye / grup sohbeti' }),
  'social.conversationCenter.directSubtitle': '@{username} ile direkt mesaj hattı',
  'social.conversationCenter.newSubtitle': '@{username} ile yeni direkt mesaj',
  'social.conversationCenter.defaultSubtitle': 'Sohbet detayları',
  // The servers a contact shares with the user.
  'social.sharedServers.none': 'Ortak sunucu yok',
  'social.sharedServers.two': '{first} ve {second}',
} satisfies SameKeysAs<typeof en>;
