// The panel's texts that depend on what it shows: a group, a direct
// conversation (with or without the other member known), a draft, or neither.
import { isolateText, labelText } from '../../core/format';
import type { Translator } from '../../core/i18n';
import type { ConversationMember, ConversationSummary } from '../../core/records';
import type { DirectContact } from '../contacts';

interface ConversationTexts {
  summary: string;
  lead: string;
  leadLabel: string;
  placeholder: string;
}

export function conversationTexts(
  t: Translator,
  summary: ConversationSummary | null,
  other: ConversationMember | null,
  draft: DirectContact | null,
  title: string,
): ConversationTexts {
  if (summary?.type === 'group') {
    return {
      summary: t('social.conversationCenter.summary.group'),
      lead: t('social.conversationCenter.lead.group'),
      leadLabel: t('common.membersCount', { count: summary.members.length }),
      placeholder: t('social.conversationCenter.composer.group', { title: isolateText(title) }),
    };
  }
  if (summary) {
    return {
      summary: t('social.conversationCenter.summary.direct'),
      lead: t('social.conversationCenter.lead.direct'),
      leadLabel: other ? `@${labelText(other.username, 'handle')}` : t('social.conversationCenter.directLeadLabel'),
      placeholder: other ? t('social.conversationCenter.composer.direct', { username: isolateText(other.username, 'handle') }) : t('social.conversationCenter.composer.default'),
    };
  }
  return {
    summary: t('social.conversationCenter.summary.new'),
    lead: t('social.conversationCenter.lead.new'),
    leadLabel: draft ? `@${labelText(draft.username, 'handle')}` : t('social.conversationCenter.newLeadLabel'),
    placeholder: draft ? t('social.conversationCenter.composer.new', { username: isolateText(draft.username, 'handle') }) : t('social.conversationCenter.composer.default'),
  };
}
