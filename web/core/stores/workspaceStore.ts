import { create } from 'zustand';
import type { Presence, Server, UserLabel } from '../records';
import { registerSessionReset } from '../session/resetRegistry';

export type Workspace = 'server' | 'friends';

/** A person shown in the friends workspace; built by the social screens. */
export interface DirectContact {
  userId: string;
  username: UserLabel;
  displayName: UserLabel;
  avatarUrl: string | null;
  /** Normalised: any unknown value reads as offline. */
  status: Presence;
  /** Null while no direct conversation exists. */
  directConversationId: string | null;
  /** Null for someone who is not a friend. */
  friendsSince: string | null;
  isFriend: boolean;
  /** Servers both users belong to, sorted by name. */
  sharedServers: Server[];
  sharedServerLabel: string;
}

export interface WorkspaceStoreFields {
  activeWorkspace: Workspace;
  /** The friend picked in the friends workspace. */
  selectedFriendId: string | null;
  /** The conversation open in the friends workspace. */
  selectedConversationId: string | null;
  /** The person whose direct conversation is open, also before it exists. */
  selectedDirectContact: DirectContact | null;
}

interface WorkspaceStoreActions {
  setActiveWorkspace: (workspace: Workspace) => void;
  setSelectedFriendId: (userId: string | null) => void;
  setSelectedConversationId: (conversationId: string | null) => void;
  setSelectedDirectContact: (contact: DirectContact | null) => void;
  reset: () => void;
}

export type WorkspaceState = WorkspaceStoreFields & WorkspaceStoreActions;

export function initialWorkspaceFields(): WorkspaceStoreFields {
  return { activeWorkspace: 'server', selectedFriendId: null, selectedConversationId: null, selectedDirectContact: null };
}

// At most one selection is set at a time: choosing one clears the others.
export const useWorkspaceStore = create<WorkspaceState>()((set) => ({
  ...initialWorkspaceFields(),

  setActiveWorkspace: (workspace) => set({ activeWorkspace: workspace }),

  setSelectedFriendId: (userId) =>
    set({ selectedFriendId: userId, selectedConversationId: null, selectedDirectContact: null }),

  setSelectedConversationId: (conversationId) =>
    set({ selectedConversationId: conversationId, selectedDirectContact: null, selectedFriendId: null }),

  setSelectedDirectContact: (contact) =>
    set({ selectedDirectContact: contact, selectedConversationId: null, selectedFriendId: null }),

  reset: () => set(initialWorkspaceFields()),
}));

registerSessionReset('workspace', () => useWorkspaceStore.getState().reset());
