import { conversationApi } from '../core/api';
import type { UserProfileSummary } from '../core/records';
import { useConversationStore, useFriendsStore } from '../core/stores';
import { chooseConversation } from '../core/stores/workspaceViews';
import { knownDirectConversationId } from './profileModel';

/**
 * Opens the direct conversation with the person in the friends workspace,
 * creating it first when none is known. Resolves with its id; rejects when the
 * conversation could not be created (nothing is switched then).
 */
export async function openProfileConversation(summary: UserProfileSummary): Promise<string> {
  const friend = useFriendsStore.getState().friends.find((entry) => entry.userId === summary.userId);
  let conversationId = knownDirectConversationId(summary, friend, useConversationStore.getState().summaries);
  if (!conversationId) {
    const created = await conversationApi.createDirectConversation(summary.userId);
    useConversationStore.getState().upsertConversationSummary(created);
    conversationId = created.id;
  }
  // The workspace's own way in: the shown screen share goes, the friends workspace opens on it.
  chooseConversation(conversationId);
  return conversationId;
}
