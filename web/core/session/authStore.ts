import { create } from 'zustand';
import type { User } from '../records';
import { leaveVoiceChannel, stopSignalR } from '../services';
import { resetSessionStores } from './resetRegistry';
import { runBeforeSignOut } from './signOutHooks';
import { clearStoredSession, getAccessToken, readStoredUserText, writeStoredSession, writeStoredUser } from './storage';

interface AuthState {
  user: User | null;
  isAuthenticated: boolean;
  setAuth: (user: User, accessToken: string, refreshToken: string) => void;
  updateUser: (changes: Partial<User>) => void;
  logout: () => Promise<void>;
  initFromStorage: () => void;
}

/** Values of the fields a stored user lacks (stored by an older client, say). */
export const storedUserDefaults: User = {
  id: '',
  username: '',
  displayName: '',
  email: '',
  avatarUrl: null,
  status: 'offline',
  isPlatformAdmin: false,
  allowDirectMessagesFromNonFriends: true,
};

function parseStoredUser(text: string): User | null {
  try {
    const parsed: unknown = JSON.parse(text);
    if (typeof parsed !== 'object' || parsed === null || Array.isArray(parsed)) return null;
    const user: Record<string, unknown> = { ...storedUserDefaults };
    for (const [key, value] of Object.entries(parsed)) {
      if (value !== undefined) user[key] = value;
    }
    return user as unknown as User;
  } catch {
    return null;
  }
}

export const useAuthStore = create<AuthState>()((set, get) => ({
  user: null,
  isAuthenticated: false,

  setAuth: (user, accessToken, refreshToken) => {
    writeStoredSession(user, accessToken, refreshToken);
    set({ user, isAuthenticated: true });
  },

  updateUser: (changes) => {
    const { user, isAuthenticated } = get();
    if (!isAuthenticated || !user) return;
    const merged = { ...user, ...changes };
    writeStoredUser(merged);
    set({ user: merged });
  },

  logout: async () => {
    // What is still to be sent goes while the token is there.
    runBeforeSignOut();
    // Each step runs even when the one before it failed: the session must end.
    try {
      await leaveVoiceChannel();
    } catch (error) {
      console.error('[app] leaving voice at log-out failed', error);
    }
    try {
      await stopSignalR();
    } catch (error) {
      console.error('[app] stopping the hub at log-out failed', error);
    }
    clearStoredSession();
    resetSessionStores();
    set({ user: null, isAuthenticated: false });
  },

  initFromStorage: () => {
    const text = readStoredUserText();
    if (!text || !getAccessToken()) return;
    const user = parseStoredUser(text);
    if (!user) {
      // A stored user we cannot read is no session to resume.
      clearStoredSession();
      return;
    }
    set({ user, isAuthenticated: true });
  },
}));
