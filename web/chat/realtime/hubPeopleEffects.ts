// Profile and presence changes from the hub, fanned out to every store that shows the person.
import type { Presence } from '../../core/records';
import { useAuthStore } from '../../core/session';
import { useChannelMessageStore, useConversationStore, useFriendsStore, useServerStore, useVoiceStore } from '../../core/stores';
import { getStoredUserId } from './hubConnection';
import type { ProfilePayload } from './hubPayloads';

export function applyUserProfileUpdate({ userId, displayName: sentName, avatarUrl, username: sent }: ProfilePayload): void {
  const username = sent || undefined;
  // A blank name without a handle to show instead leaves the name shown as it was.
  const displayName = sentName?.trim() ? sentName : undefined;
  const fields = { displayName, avatarUrl, username };
  const authorFields = { authorDisplayName: displayName, authorAvatarUrl: avatarUrl, authorUsername: username };

  if (getStoredUserId() === userId) {
    const changes = Object.fromEntries(Object.entries(fields).filter(([, value]) => value !== undefined));
    useAuthStore.getState().updateUser(changes);
  }
  useServerStore.getState().updateMemberProfile(userId, fields);
  useChannelMessageStore.getState().updateAuthorProfile(userId, authorFields);
  useFriendsStore.getState().updateUserProfile(userId, fields);
  useConversationStore.getState().updateUserProfile(userId, authorFields);
  useVoiceStore.getState().updateUserProfile(userId, { displayName, avatarUrl });
}

export function applyPresence({ userId, status }: { userId: string; status: Presence }, friend: boolean): void {
  if (friend) useFriendsStore.getState().updateFriendStatus(userId, status);
  useServerStore.getState().updateMemberStatus(userId, status);
}
