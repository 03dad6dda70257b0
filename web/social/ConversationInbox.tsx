// Stands in for the conversation inbox until the social screens are built:
// the conversations, newest first, to pick from.
import { useI18n } from '../core/i18n';
import type { ConversationSummary } from '../core/records';
import { useAuthStore } from '../core/session';
import type { DirectContact } from './contacts';
import { conversationTitle } from './conversationTitle';

export interface ConversationInboxProps {
  conversations: ConversationSummary[];
  selectedConversationId: string | null;
  selectedDraftContact: DirectContact | null;
  onSelectConversation: (conversationId: string) => void;
}

export function ConversationInbox({ conversations, selectedConversationId, selectedDraftContact, onSelectConversation }: ConversationInboxProps) {
  const { t } = useI18n();
  const userId = useAuthStore((state) => state.user?.id ?? null);
  return (
    <aside className="stand-in members-panel abyss-panel" aria-label={t('standIn.inbox.label')}>
      <header className="stand-in-header">
        <span className="section-kicker">{t('standIn.inbox.label')}</span>
      </header>
      <ul className="stand-in-list">
        {selectedDraftContact ? (
          <li>
            <span className="stand-in-row is-active">
              <span className="stand-in-row-text">{selectedDraftContact.displayName}</span>
            </span>
          </li>
        ) : null}
        {conversations.length === 0 && !selectedDraftContact ? <li className="stand-in-muted">{t('standIn.inbox.empty')}</li> : null}
        {conversations.map((conversation) => {
          const active = conversation.id === selectedConversationId;
          return (
            <li key={conversation.id}>
              <button
                type="button"
                className={`stand-in-row${active ? ' is-active' : ''}`}
                aria-current={active ? 'true' : undefined}
                onClick={() => onSelectConversation(conversation.id)}
              >
                <span className="stand-in-row-text">{conversationTitle(conversation, userId)}</span>
              </button>
            </li>
          );
        })}
      </ul>
    </aside>
  );
}
