import { conversationApi } from '../core/api';
import type { UserProfileSummary } from '../core/records';
import { useConversationStore, useFriendsStore, useVoiceStore, useWorkspaceStore } from '../core/stores';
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
  useVoiceStore.getState().setActiveScreenShare(null);
  useWorkspaceStore.getState().setActiveWorkspace('friends');
  useWorkspaceStore.getState().setSelectedConversationId(conversationId);
  return conversationId;
}
