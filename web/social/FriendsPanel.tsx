// Stands in for the friends panel until the social screens are built: the
// friends to message, the chosen contact, and the way to start a group.
import { useI18n } from '../core/i18n';
import type { FriendsOverview } from '../core/records';
import { useFriendsStore } from '../core/stores';
import type { DirectContact, DirectPerson } from './contacts';

export interface FriendsPanelProps {
  selectedContact: DirectContact | null;
  onRefreshOverview: () => Promise<FriendsOverview>;
  onOpenDirectMessage: (person: DirectPerson) => void;
  onCreateGroup: () => void;
}

export function FriendsPanel({ selectedContact, onOpenDirectMessage, onCreateGroup }: FriendsPanelProps) {
  const { t } = useI18n();
  const friends = useFriendsStore((state) => state.friends);
  return (
    <aside className="stand-in channel-panel abyss-panel" aria-label={t('standIn.friends.label')}>
      <header className="stand-in-header">
        <span className="section-kicker">{t('standIn.friends.label')}</span>
        <button type="button" className="ghost-button-inline" onClick={onCreateGroup}>
          {t('standIn.friends.createGroup')}
        </button>
      </header>
      {selectedContact ? (
        <div className="stand-in-card">
          <strong>{selectedContact.displayName}</strong>
          <span className="stand-in-muted">@{selectedContact.username}</span>
          <span className="stand-in-muted">{selectedContact.sharedServerLabel}</span>
        </div>
      ) : null}
      <ul className="stand-in-list">
        {friends.length === 0 ? <li className="stand-in-muted">{t('standIn.friends.empty')}</li> : null}
        {friends.map((friend) => (
          <li key={friend.userId}>
            <button type="button" className="stand-in-row" onClick={() => onOpenDirectMessage(friend)}>
              <span className={`stand-in-presence is-${friend.status}`} aria-hidden="true" />
              <span className="stand-in-row-text">{friend.displayName}</span>
            </button>
          </li>
        ))}
      </ul>
    </aside>
  );
}
