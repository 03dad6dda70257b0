// Which conversations the inbox shows for a type filter and a search text, and
// the numbers its rows carry.
import { toLocaleLower } from '../core/format';
import type { Locale, Translator } from '../core/i18n';
import type { AppNotification } from '../core/notifications/records';
import type { ConversationSummary, VoiceParticipant } from '../core/records';
import { conversationTitle } from './conversationTitles';

export type InboxFilter = 'all' | 'direct' | 'group';

export const inboxFilters: readonly InboxFilter[] = ['all', 'direct', 'group'];

interface InboxQuery {
  filter: InboxFilter;
  search: string;
  currentUserId: string | null;
  locale: Locale;
  t: Translator;
}

/**
 * The conversations of the filter whose title or last message contains the
 * search text, in the given order. Case is folded by the language's rules, so
 * in Turkish "I" matches "ı" and "İ" matches "i".
 */
export function visibleConversations(conversations: readonly ConversationSummary[], query: InboxQuery): ConversationSummary[] {
  const needle = toLocaleLower(query.search.trim(), query.locale);
  return conversations.filter((conversation) => {
    if (query.filter !== 'all' && conversation.type !== query.filter) return false;
    if (!needle) return true;
    const text = `${conversationTitle(conversation, query.currentUserId, query.t)} ${conversation.lastMessage?.content ?? ''}`;
    return toLocaleLower(text, query.locale).includes(needle);
  });
}

/** Unread notifications per conversation id: the badge counts notifications, not messages. */
export function unreadByConversation(notifications: readonly Pick<AppNotification, 'conversationId' | 'isRead'>[]): Map<string, number> {
  const counts = new Map<string, number>();
  for (const notification of notifications) {
    if (notification.isRead || !notification.conversationId) continue;
    counts.set(notification.conversationId, (counts.get(notification.conversationId) ?? 0) + 1);
  }
  return counts;
}

/** How many of the conversations have someone in their call, whatever is filtered. */
export function activeVoiceCount(
  conversations: readonly Pick<ConversationSummary, 'id'>[],
  participants: Readonly<Record<string, readonly VoiceParticipant[] | undefined>>,
): number {
  return conversations.filter((conversation) => (participants[conversation.id]?.length ?? 0) > 0).length;
}
