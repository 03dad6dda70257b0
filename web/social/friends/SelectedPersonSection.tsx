import { useI18n } from '../../core/i18n';
import { avatarInitial, labelText } from '../../core/format';
import type { DirectContact } from '../contacts';
import { ActionButton, SectionHeading } from './PersonCard';
import { actionKey, type useFriendActions } from './useFriendActions';
import { Label } from '../../core/ui/Label';

type FriendActions = ReturnType<typeof useFriendActions>;

/** The servers shared with the person chosen in the workspace, and removing them as a friend. */
export function SelectedPersonSection({ contact, actions }: { contact: DirectContact; actions: FriendActions }) {
  const { t } = useI18n();
  return (
    <section className="friend-request-section">
      <SectionHeading kicker={t('social.conversationPanel.selectedKicker')} title={t('social.conversationPanel.sharedServersTitle')} />
      {contact.isFriend ? (
        <div className="friend-selected-actions">
          <ActionButton
            busy={actions.isPending(actionKey.remove(contact.userId))}
            label={t('social.actions.removeFriend')}
            busyLabel={t('social.actions.removingFriend')}
            onClick={() => void actions.remove(contact.userId)}
          />
        </div>
      ) : null}
      {contact.sharedServers.length === 0 ? (
        <p className="friend-request-empty">
          {t(contact.isFriend ? 'social.conversationPanel.noSharedServerFriend' : 'social.conversationPanel.noSharedServerUser')}
        </p>
      ) : (
        <div className="friend-request-list">
          {contact.sharedServers.map((server) => (
            <div key={server.id} className="friend-shared-server-card">
              <div className="friend-shared-server-icon">
                {server.iconUrl ? <img src={server.iconUrl} alt={labelText(server.name)} /> : <span>{avatarInitial(server.name)}</span>}
              </div>
              <div className="friend-request-user-copy">
                <strong className="friend-request-user-name">
                  <Label text={server.name} />
                </strong>
                <span className="friend-request-user-meta">
                  {t('social.conversationPanel.sharedServerMembers', { count: server.memberCount })}
                </span>
              </div>
            </div>
          ))}
        </div>
      )}
    </section>
  );
}
