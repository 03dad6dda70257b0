import type { NamespaceMessages } from '../../types';
import { plural } from '../../plural';

// The conversation inbox and the names and subtitles of conversations.
export const socialInbox = {
  'social.inbox.kicker': 'Quorvel',
  'social.inbox.title': 'Conversations',
  'social.inbox.subtitle': plural({ one: '{count} conversation • {activeCount} with active voice', other: '{count} conversations • {activeCount} with active voice' }),
  'social.inbox.emptySubtitle': 'Your conversations will gather here in a single list.',
  'social.inbox.searchPlaceholder': 'Search conversations',
  'social.inbox.searchAria': 'Search conversations by name or message',
  'social.inbox.filter.all': 'All',
  'social.inbox.filter.direct': 'Direct',
  'social.inbox.filter.group': 'Groups',
  'social.inbox.newDirectMessage': 'New direct message',
  'social.inbox.groupLabel': 'Group',
  'social.inbox.directLabel': 'Direct message',
  'social.inbox.inVoiceCount': plural({ one: 'In voice {count}', other: 'In voice {count}' }),
  'social.inbox.noMessages': 'No messages yet',
  'social.inbox.noResultsTitle': 'No results found',
  'social.inbox.noResultsBody': 'Try another search or filter.',
  'social.inbox.noConversationsTitle': 'No conversations yet',
  'social.inbox.noConversationsBody': 'Your first direct message or group conversation will appear here.',
  'social.inbox.directFallback': 'Direct conversation',
  'social.inbox.groupFallback': 'Group conversation',
  'social.conversationCenter.directConversation': 'Direct conversation',
  'social.conversationCenter.groupConversation': 'Group chat',
  'social.conversationCenter.newConversation': 'New direct message',
  'social.conversationCenter.groupSubtitle': plural({ one: '{count} member / group chat', other: '{count} members / group chat' }),
  'social.conversationCenter.directSubtitle': 'Direct message line with @{username}',
  'social.conversationCenter.newSubtitle': 'New direct message with @{username}',
  'social.conversationCenter.defaultSubtitle': 'Conversation details',
  // The servers a contact shares with the user.
  'social.sharedServers.none': 'No shared server',
  'social.sharedServers.two': '{first} and {second}',
} satisfies NamespaceMessages<`social.${string}`>;
