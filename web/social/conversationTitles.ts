// How conversations are named and subtitled, in the inbox and in the panel's
// header, also for a draft contact that has no conversation yet.
import { formatDateTime, isolateText, labelText, type DateInput } from '../core/format';
import { translate, type Locale, type Translator } from '../core/i18n';
import type { ConversationMember, ConversationSummary } from '../core/records';
import type { DirectContact } from './contacts';

type TitleContact = Pick<DirectContact, 'displayName' | 'username'>;

/** The first member who is not the user; else the first member; none for an empty list. */
export function otherMember(summary: Pick<ConversationSummary, 'members'>, currentUserId: string | null): ConversationMember | null {
  return summary.members.find((member) => member.userId !== currentUserId) ?? summary.members[0] ?? null;
}

// Titles are other people's names: shown in the one form of every label.
function trimmedName(summary: Pick<ConversationSummary, 'name'>): string {
  return labelText(summary.name).trim();
}

function memberNames(summary: Pick<ConversationSummary, 'members'>): string {
  const names = summary.members
    .map((member) => labelText(member.displayName))
    .filter((name) => Boolean(name))
    .slice(0, 3);
  // Each name of a list keeps to itself.
  return names.length > 1 ? names.map((name) => isolateText(name)).join(', ') : (names[0] ?? '');
}

/** The inbox's name of a conversation; works outside components through the global translator. */
export function conversationTitle(summary: ConversationSummary, currentUserId: string | null, t: Translator = translate): string {
  const name = trimmedName(summary);
  if (name) return name;
  if (summary.type === 'direct') return labelText(otherMember(summary, currentUserId)?.displayName) || t('social.inbox.directFallback');
  return memberNames(summary) || t('social.inbox.groupFallback');
}

/** The panel header's title; a draft contact names a conversation that does not exist yet. */
export function conversationHeaderTitle(
  t: Translator,
  summary: ConversationSummary | null,
  currentUserId: string | null,
  draft: TitleContact | null,
): string {
  if (!summary) return labelText(draft?.displayName) || t('social.conversationCenter.newConversation');
  const name = trimmedName(summary);
  if (name) return name;
  if (summary.type === 'direct') {
    return (
      labelText(otherMember(summary, currentUserId)?.displayName) ||
      labelText(draft?.displayName) ||
      t('social.conversationCenter.directConversation')
    );
  }
  return memberNames(summary) || t('social.conversationCenter.groupConversation');
}

export function conversationHeaderSubtitle(
  t: Translator,
  summary: ConversationSummary | null,
  draft: TitleContact | null,
  other: Pick<ConversationMember, 'username'> | null,
): string {
  if (summary?.type === 'group') return t('social.conversationCenter.groupSubtitle', { count: summary.members.length });
  if (summary?.type === 'direct' && other) return t('social.conversationCenter.directSubtitle', { username: isolateText(other.username, 'handle') });
  if (draft) return t('social.conversationCenter.newSubtitle', { username: isolateText(draft.username, 'handle') });
  return t('social.conversationCenter.defaultSubtitle');
}

const previewLimit = 56;
const previewCut = 55;

function isHighSurrogate(code: number): boolean {
  return code >= 0xd800 && code <= 0xdbff;
}

/**
 * One line of at most 56 UTF-16 units: white-space runs become one blank, and a
 * longer text keeps its first 55 units and an ellipsis. A cut that would split
 * a surrogate pair (an emoji) is made before the pair, so no half of it shows.
 */
export function clipInboxPreview(text: string): string {
  const line = labelText(text).replace(/\s+/g, ' ').trim();
  if (line.length <= previewLimit) return line;
  const end = isHighSurrogate(line.charCodeAt(previewCut - 1)) ? previewCut - 1 : previewCut;
  return `${line.slice(0, end).trimEnd()}\u2026`;
}

const inboxTimeOptions: Intl.DateTimeFormatOptions = { day: 'numeric', month: 'short', hour: '2-digit', minute: '2-digit' };

/** The row's time; empty for a value that is no date. */
export function formatInboxTime(value: DateInput | null | undefined, locale?: Locale): string {
  if (value === null || value === undefined) return '';
  const time = (value instanceof Date ? value : new Date(value)).getTime();
  if (Number.isNaN(time)) return '';
  return formatDateTime(time, inboxTimeOptions, locale);
}
