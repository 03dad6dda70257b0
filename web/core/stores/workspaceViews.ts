// Switching what the workspace shows, in the stores alone. The workspace's
// navigation uses these, and so do screens below it that open a conversation
// themselves (the profile dialog's message button).
import { useVoiceStore } from './voiceStore';
import { useWorkspaceStore } from './workspaceStore';

export function clearViewedScreenShare(): void {
  useVoiceStore.getState().setActiveScreenShare(null);
}

export function showFriendsWorkspace(): void {
  clearViewedScreenShare();
  useWorkspaceStore.getState().setActiveWorkspace('friends');
}

/** Chooses a conversation in the friends workspace, dropping any draft contact. */
export function chooseConversation(conversationId: string): void {
  showFriendsWorkspace();
  const workspace = useWorkspaceStore.getState();
  workspace.setSelectedDirectContact(null);
  workspace.setSelectedConversationId(conversationId);
}
