// Stands in for the conversation view until the social screens are built: the
// chosen conversation's name and last message, or the draft contact.
import { useI18n } from '../core/i18n';
import type { FriendsOverview, User } from '../core/records';
import { useConversationStore } from '../core/stores';
import type { DirectContact } from './contacts';
import { conversationTitle } from './conversationTitles';

export interface ConversationPanelProps {
  currentUser: User;
  selectedConversationId: string | null;
  selectedDraftContact: DirectContact | null;
  availableFriends: DirectContact[];
  onRefreshOverview: () => Promise<FriendsOverview>;
  onJoinInvite: (code: string) => Promise<void>;
  onSelectConversation: (conversationId: string) => void;
}

export function ConversationPanel({ currentUser, selectedConversationId, selectedDraftContact }: ConversationPanelProps) {
  const { t } = useI18n();
  const conversation = useConversationStore((state) => (selectedConversationId ? state.summaries[selectedConversationId] : undefined));

  const title = conversation
    ? conversationTitle(conversation, currentUser.id)
    : selectedDraftContact
      ? t('standIn.conversation.draft', { name: selectedDraftContact.displayName })
      : t('standIn.inbox.label');
  const last = conversation?.lastMessage;

  return (
    <section className="stand-in stand-in-center abyss-panel" aria-label={title}>
      <header className="center-panel-header">
        <h2 className="center-panel-title">{title}</h2>
        <p className="center-panel-subtitle">
          {last ? `${last.authorDisplayName}: ${last.content}` : conversation || selectedDraftContact ? '' : t('standIn.conversation.none')}
        </p>
      </header>
    </section>
  );
}
