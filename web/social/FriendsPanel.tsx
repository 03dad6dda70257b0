// The right-hand column of the friends workspace: a new group, safety notes,
// the user search with request actions, the requests both ways, and the
// servers shared with the person chosen in the workspace.
import { useI18n, type DictionaryKey } from '../core/i18n';
import type { DirectContact } from './contacts';
import { SectionHeading } from './friends/PersonCard';
import { IncomingRequestsSection, OutgoingRequestsSection } from './friends/RequestSections';
import { SearchSection } from './friends/SearchSection';
import { SelectedPersonSection } from './friends/SelectedPersonSection';
import { useFriendActions, type DirectMessageTarget } from './friends/useFriendActions';
import './social.css';

interface FriendsPanelProps {
  selectedContact: DirectContact | null;
  /** Reloads the friends overview into the friends store; awaited after every action. */
  onRefreshOverview: () => Promise<unknown>;
  onOpenDirectMessage: (target: DirectMessageTarget) => void;
  onCreateGroup: () => void;
}

const safetyNotes: ReadonlyArray<{ tone: 'privacy' | 'moderation'; label: DictionaryKey; body: DictionaryKey }> = [
  { tone: 'privacy', label: 'social.conversationPanel.safetyPrivacyLabel', body: 'social.conversationPanel.safetyPrivacyBody' },
  { tone: 'moderation', label: 'social.conversationPanel.safetyModerationLabel', body: 'social.conversationPanel.safetyModerationBody' },
];

export function FriendsPanel({ selectedContact, onRefreshOverview, onOpenDirectMessage, onCreateGroup }: FriendsPanelProps) {
  const { t } = useI18n();
  const actions = useFriendActions({ onRefreshOverview, onOpenDirectMessage });

  return (
    <aside className="channel-panel abyss-panel friends-requests-panel">
      <header className="channel-panel-header is-compact">
        <span className="section-kicker">{t('social.conversationPanel.kicker')}</span>
        <h2 className="channel-panel-title">{t('social.conversationPanel.title')}</h2>
        <p className="channel-panel-subtitle">{t('social.conversationPanel.subtitle')}</p>
      </header>
      <div className="channel-scroll friends-request-scroll">
        <section className="friend-request-section">
          <SectionHeading kicker={t('social.conversationPanel.quickActionKicker')} title={t('social.conversationPanel.newGroupTitle')} />
          <button type="button" className="primary-button-inline" onClick={() => onCreateGroup()}>
            {t('social.actions.createGroup')}
          </button>
          <p className="friend-request-body">{t('social.conversationPanel.newGroupBody')}</p>
        </section>
        <section className="friend-request-section">
          <SectionHeading kicker={t('social.conversationPanel.safetyKicker')} title={t('social.conversationPanel.safetyTitle')} />
          <div className="friend-safety-stack">
            {safetyNotes.map((note) => (
              <div key={note.tone} className={`friend-system-note is-${note.tone}`}>
                <strong className="friend-system-note-label">{t(note.label)}</strong>
                <p className="friend-system-note-body">{t(note.body)}</p>
              </div>
            ))}
          </div>
        </section>
        <SearchSection actions={actions} onOpenDirectMessage={onOpenDirectMessage} />
        <IncomingRequestsSection actions={actions} />
        <OutgoingRequestsSection actions={actions} />
        {selectedContact ? <SelectedPersonSection contact={selectedContact} actions={actions} /> : null}
      </div>
    </aside>
  );
}
