import { useShallow } from 'zustand/react/shallow';
import { useI18n } from '../../core/i18n';
import type { FriendsOverview, UserSearchResult } from '../../core/records';
import { useFriendsStore } from '../../core/stores';
import { minSearchLength, useSearchQuery, useTimedFriendSearch } from './friendSearch';
import { ActionButton, PersonCard, SectionHeading } from './PersonCard';
import { currentRelationship } from './relationship';
import { actionKey, type DirectMessageTarget, type useFriendActions } from './useFriendActions';

type FriendActions = ReturnType<typeof useFriendActions>;

function ResultActions({
  result,
  overview,
  actions,
  onOpenDirectMessage,
}: {
  result: UserSearchResult;
  overview: FriendsOverview | null;
  actions: FriendActions;
  onOpenDirectMessage: (target: DirectMessageTarget) => void;
}) {
  const { t } = useI18n();
  const friend = useFriendsStore((state) => state.friends.find((entry) => entry.userId === result.userId));
  const { relationshipState, friendshipId } = currentRelationship(result, overview);

  switch (relationshipState) {
    case 'friends': {
      const directConversationId = friend?.directConversationId ?? null;
      return (
        <button
          type="button"
          className="ghost-button-inline"
          onClick={() =>
            onOpenDirectMessage({
              userId: result.userId,
              username: result.username,
              displayName: result.displayName,
              avatarUrl: result.avatarUrl,
              status: result.status,
              directConversationId,
            })
          }
        >
          {t(directConversationId ? 'social.actions.open' : 'social.actions.startMessage')}
        </button>
      );
    }
    case 'blocked':
      return <span className="panel-chip">{t('social.state.blocked')}</span>;
    case 'incoming':
      if (!friendshipId) return null;
      return (
        <>
          <ActionButton
            primary
            busy={actions.isPending(actionKey.accept(friendshipId))}
            label={t('social.actions.accept')}
            busyLabel={t('social.actions.accepting')}
            onClick={() => void actions.accept(friendshipId, result.userId)}
          />
          <ActionButton
            busy={actions.isPending(actionKey.reject(friendshipId))}
            label={t('social.actions.reject')}
            onClick={() => void actions.reject(friendshipId)}
          />
        </>
      );
    case 'outgoing':
      if (!friendshipId) return null;
      return (
        <ActionButton
          busy={actions.isPending(actionKey.cancel(friendshipId))}
          label={t('social.actions.cancel')}
          busyLabel={t('social.actions.cancelling')}
          onClick={() => void actions.cancel(friendshipId)}
        />
      );
    default:
      // "none", "rejected", or a state this client does not know: a request can be sent.
      return (
        <ActionButton
          primary
          busy={actions.isPending(actionKey.send(result.userId))}
          label={t('social.actions.sendRequest')}
          busyLabel={t('social.actions.sendingRequest')}
          onClick={() => void actions.send(result.userId)}
        />
      );
  }
}

function SearchArea({ actions, onOpenDirectMessage }: { actions: FriendActions; onOpenDirectMessage: (target: DirectMessageTarget) => void }) {
  const { t } = useI18n();
  const query = useSearchQuery();
  const loading = useFriendsStore((state) => state.searchLoading);
  const results = useFriendsStore((state) => state.searchResults);
  const overview = useFriendsStore(
    useShallow((state) =>
      state.overviewLoaded
        ? {
            friends: state.friends,
            incomingRequests: state.incomingRequests,
            outgoingRequests: state.outgoingRequests,
            blockedUsers: state.blockedUsers,
            blockedByUsers: state.blockedByUsers,
          }
        : null,
    ),
  );

  if (query.length < minSearchLength) return <p className="friend-request-empty">{t('social.search.minChars')}</p>;
  if (loading) return <p className="friend-request-empty">{t('social.search.loading')}</p>;
  if (results.length === 0) return <p className="friend-request-empty">{t('social.search.noResults')}</p>;
  return (
    <div className="friend-request-list">
      {results.map((result) => (
        <PersonCard key={result.userId} person={result}>
          <ResultActions result={result} overview={overview} actions={actions} onOpenDirectMessage={onOpenDirectMessage} />
        </PersonCard>
      ))}
    </div>
  );
}

export function SearchSection({ actions, onOpenDirectMessage }: { actions: FriendActions; onOpenDirectMessage: (target: DirectMessageTarget) => void }) {
  const { t } = useI18n();
  const rawQuery = useFriendsStore((state) => state.searchQuery);
  const setSearchQuery = useFriendsStore((state) => state.setSearchQuery);
  useTimedFriendSearch();

  return (
    <section className="friend-request-section">
      <SectionHeading kicker={t('social.conversationPanel.findUserKicker')} title={t('social.conversationPanel.findUserTitle')} />
      <input
        type="search"
        className="field-input friends-search-input"
        value={rawQuery}
        placeholder={t('social.search.placeholder')}
        aria-label={t('social.search.aria')}
        onChange={(event) => setSearchQuery(event.target.value)}
      />
      <SearchArea actions={actions} onOpenDirectMessage={onOpenDirectMessage} />
    </section>
  );
}
