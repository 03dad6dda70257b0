// Moving into the friends workspace: home, a direct conversation, a draft
// contact before the conversation exists.
import { buildFriendContacts, toDirectContact, type DirectContact, type DirectPerson } from '../social/contacts';
import { conversationApi } from '../core/api';
import { useConversationStore, useFriendsStore, useServerStore, useWorkspaceStore } from '../core/stores';
import { sortConversations } from './derived';
import { chooseConversation, showFriendsWorkspace } from '../core/stores/workspaceViews';

/** The friends as contacts, from the stores as they are now. */
function currentContacts(): DirectContact[] {
  const { servers, members } = useServerStore.getState();
  return buildFriendContacts(useFriendsStore.getState().friends, servers, members);
}

export { chooseConversation, showFriendsWorkspace };

/** Home: the friends workspace, on the newest conversation when nothing is chosen. */
export function goHome(): void {
  showFriendsWorkspace();
  const workspace = useWorkspaceStore.getState();
  if (workspace.selectedConversationId || workspace.selectedDirectContact) return;
  const newest = sortConversations(useConversationStore.getState().summaries)[0];
  if (newest) workspace.setSelectedConversationId(newest.id);
}

/** The direct conversation with someone, or a draft contact until the first message creates it. */
export function openDirectMessage(person: DirectPerson): void {
  showFriendsWorkspace();
  const contact = currentContacts().find((entry) => entry.userId === person.userId);
  const conversationId = contact?.directConversationId ?? person.directConversationId ?? null;
  const workspace = useWorkspaceStore.getState();
  if (conversationId) {
    workspace.setSelectedConversationId(conversationId);
    return;
  }
  const { servers, members } = useServerStore.getState();
  workspace.setSelectedDirectContact(contact ?? toDirectContact(person, servers, members));
}

/** Puts the latest form of a conversation into the store; a failure leaves the store as it is. */
export async function fetchIntoStore(conversationId: string): Promise<boolean> {
  try {
    useConversationStore.getState().upsertConversationSummary(await conversationApi.getConversation(conversationId));
    return true;
  } catch {
    return false;
  }
}
