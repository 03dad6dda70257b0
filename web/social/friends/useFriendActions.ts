// The friend-request actions of the panel. Each holds its own pending key while
// it runs; a failure shows one error toast and skips the remaining steps.
import { useCallback } from 'react';
import { friendsApi } from '../../core/api';
import { getApiErrorMessage, useI18n, type DictionaryKey } from '../../core/i18n';
import type { Presence, UserLabel } from '../../core/records';
import { toast, useFriendsStore } from '../../core/stores';
import { refreshSearch } from './friendSearch';
import { usePendingKeys } from './usePendingKeys';

/** What the panel hands to the workspace to open a conversation with a person. */
export interface DirectMessageTarget {
  userId: string;
  username: UserLabel;
  displayName: UserLabel;
  avatarUrl: string | null;
  status: Presence;
  directConversationId: string | null;
}

interface FriendActionCallbacks {
  onRefreshOverview: () => Promise<unknown>;
  onOpenDirectMessage: (target: DirectMessageTarget) => void;
}

export const actionKey = {
  send: (userId: string) => `send:${userId}`,
  accept: (friendshipId: string) => `accept:${friendshipId}`,
  reject: (friendshipId: string) => `reject:${friendshipId}`,
  cancel: (friendshipId: string) => `cancel:${friendshipId}`,
  remove: (userId: string) => `remove:${userId}`,
};

export function useFriendActions({ onRefreshOverview, onOpenDirectMessage }: FriendActionCallbacks) {
  const { t } = useI18n();
  const { run, isPending } = usePendingKeys();

  // Only the request's failure is the action's: once the service accepted it,
  // the follow-up steps run and nothing reports it as failed.
  const attempt = useCallback(
    (key: string, fallback: DictionaryKey, request: () => Promise<unknown>, then: () => Promise<void>) =>
      run(key, async () => {
        try {
          await request();
        } catch (error) {
          toast.error(getApiErrorMessage(error, fallback));
          return;
        }
        await then();
      }),
    [run],
  );

  const send = useCallback(
    (userId: string) =>
      attempt(actionKey.send(userId), 'social.friendRequestSendFailed', () => friendsApi.sendRequest(userId), async () => {
        await onRefreshOverview();
        await refreshSearch();
        toast.success(t('social.toast.friendRequestSent'));
      }),
    [attempt, onRefreshOverview, t],
  );

  const accept = useCallback(
    (friendshipId: string, userId: string) =>
      attempt(actionKey.accept(friendshipId), 'social.friendRequestAcceptFailed', () => friendsApi.acceptRequest(friendshipId), async () => {
        await onRefreshOverview();
        await refreshSearch();
        const friend = useFriendsStore.getState().friends.find((entry) => entry.userId === userId);
        if (friend) {
          onOpenDirectMessage({
            userId: friend.userId,
            username: friend.username,
            displayName: friend.displayName,
            avatarUrl: friend.avatarUrl,
            status: friend.status,
            directConversationId: friend.directConversationId,
          });
        }
        toast.success(t('social.toast.friendRequestAccepted'));
      }),
    [attempt, onOpenDirectMessage, onRefreshOverview, t],
  );

  const reject = useCallback(
    (friendshipId: string) =>
      attempt(actionKey.reject(friendshipId), 'social.friendRequestRejectFailed', () => friendsApi.rejectRequest(friendshipId), async () => {
        await onRefreshOverview();
        await refreshSearch();
        toast.info(t('social.toast.friendRequestRejected'));
      }),
    [attempt, onRefreshOverview, t],
  );

  const cancel = useCallback(
    (friendshipId: string) =>
      attempt(actionKey.cancel(friendshipId), 'social.friendRequestCancelFailed', () => friendsApi.cancelRequest(friendshipId), async () => {
        await onRefreshOverview();
        await refreshSearch();
        toast.info(t('social.toast.friendRequestCancelled'));
      }),
    [attempt, onRefreshOverview, t],
  );

  const remove = useCallback(
    (userId: string) =>
      attempt(actionKey.remove(userId), 'social.friendRemoveFailed', () => friendsApi.removeFriend(userId), async () => {
        await onRefreshOverview();
        toast.info(t('social.toast.friendRemoved'));
      }),
    [attempt, onRefreshOverview, t],
  );

  return { send, accept, reject, cancel, remove, isPending };
}
