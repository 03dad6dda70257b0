import { useI18n } from '../../core/i18n';
import { useFriendsStore } from '../../core/stores';
import { ActionButton, PersonCard, SectionHeading } from './PersonCard';
import { actionKey, type useFriendActions } from './useFriendActions';

type FriendActions = ReturnType<typeof useFriendActions>;

export function IncomingRequestsSection({ actions }: { actions: FriendActions }) {
  const { t } = useI18n();
  const requests = useFriendsStore((state) => state.incomingRequests);
  if (requests.length === 0) return null;
  return (
    <section className="friend-request-section">
      <SectionHeading
        kicker={t('social.conversationPanel.incomingKicker')}
        title={t('social.conversationPanel.incomingCount', { count: requests.length })}
      />
      <div className="friend-request-list">
        {requests.map((request) => (
          <PersonCard key={request.friendshipId} person={request.user} requestedAt={request.createdAt}>
            <ActionButton
              primary
              busy={actions.isPending(actionKey.accept(request.friendshipId))}
              label={t('social.actions.accept')}
              busyLabel={t('social.actions.accepting')}
              onClick={() => void actions.accept(request.friendshipId, request.user.userId)}
            />
            <ActionButton
              busy={actions.isPending(actionKey.reject(request.friendshipId))}
              label={t('social.actions.reject')}
              onClick={() => void actions.reject(request.friendshipId)}
            />
          </PersonCard>
        ))}
      </div>
    </section>
  );
}

export function OutgoingRequestsSection({ actions }: { actions: FriendActions }) {
  const { t } = useI18n();
  const requests = useFriendsStore((state) => state.outgoingRequests);
  if (requests.length === 0) return null;
  return (
    <section className="friend-request-section">
      <SectionHeading
        kicker={t('social.conversationPanel.outgoingKicker')}
        title={t('social.conversationPanel.outgoingCount', { count: requests.length })}
      />
      <div className="friend-request-list">
        {requests.map((request) => (
          <PersonCard key={request.friendshipId} person={request.user} requestedAt={request.createdAt}>
            <span className="panel-chip">{t('social.state.pending')}</span>
            <ActionButton
              busy={actions.isPending(actionKey.cancel(request.friendshipId))}
              label={t('social.actions.cancel')}
              busyLabel={t('social.actions.cancelling')}
              onClick={() => void actions.cancel(request.friendshipId)}
            />
          </PersonCard>
        ))}
      </div>
    </section>
  );
}
