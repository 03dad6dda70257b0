import { create } from 'zustand';
import { userApi } from '../api';
import { translate, type DictionaryKey } from '../i18n';
import { presenceValues, type Presence } from '../records';
import { useAuthStore } from '../session/authStore';
import { registerSessionReset } from '../session/resetRegistry';
import { isRealtimeOffline, useRealtimeStore, type RealtimeStatus } from './realtimeStore';
import { useServerStore } from './serverStore';
import { toast } from './toastStore';

/** The localStorage key of the user's chosen presence. */
export const presencePreferenceKey = 'presencePreference';

export interface PresenceAppearance {
  /** The label's text in the current language. */
  label: string;
  /** The label's dictionary key, for components that translate themselves. */
  labelKey: DictionaryKey;
  color: string;
}

const appearanceTable: Readonly<Record<Presence, { labelKey: DictionaryKey; color: string }>> = {
  online: { labelKey: 'presence.online', color: '#7bd3ff' },
  idle: { labelKey: 'presence.idle', color: '#f6c760' },
  dnd: { labelKey: 'presence.dnd', color: '#ff8f8f' },
  offline: { labelKey: 'presence.offline', color: '#8e97ab' },
};

export function isPresence(value: unknown): value is Presence {
  return typeof value === 'string' && (presenceValues as readonly string[]).includes(value);
}

/** Someone else's status as shown: anything unknown reads as offline. */
export function normalizePresence(value: unknown): Presence {
  return isPresence(value) ? value : 'offline';
}

function storage(): Storage | null {
  try {
    return typeof window === 'undefined' ? null : window.localStorage;
  } catch {
    return null;
  }
}

/** The stored choice; `online` when none is stored, it is not a presence, or there is no window. */
export function readPresencePreference(): Presence {
  let stored: string | null = null;
  try {
    stored = storage()?.getItem(presencePreferenceKey) ?? null;
  } catch {
    stored = null;
  }
  return isPresence(stored) ? stored : 'online';
}

export function writePresencePreference(presence: Presence): void {
  try {
    storage()?.setItem(presencePreferenceKey, presence);
  } catch {
    // a storage that refuses writes keeps the choice for this page only
  }
}

/** The user's own presence as shown: offline while the hub is down, else the choice. */
export function effectivePresence(
  hubStatus: RealtimeStatus | string,
  _storedStatus: Presence | string | null | undefined,
  preference: Presence,
): Presence {
  return isRealtimeOffline(hubStatus) ? 'offline' : preference;
}

/** The label in the current language and the colour of a presence; anything unknown looks offline. */
export function presenceAppearance(presence: unknown): PresenceAppearance {
  const entry = appearanceTable[normalizePresence(presence)];
  return { label: translate(entry.labelKey), labelKey: entry.labelKey, color: entry.color };
}

export interface PresenceState {
  preference: Presence;
  setPreference: (presence: Presence) => void;
  reset: () => void;
}

export const usePresenceStore = create<PresenceState>()((set) => ({
  preference: readPresencePreference(),

  setPreference: (presence) => {
    writePresencePreference(presence);
    set({ preference: presence });
  },

  reset: () => {
    try {
      storage()?.removeItem(presencePreferenceKey);
    } catch {
      // nothing to remove from a storage we cannot reach
    }
    set({ preference: 'online' });
  },
}));

registerSessionReset('presence', () => usePresenceStore.getState().reset());

/**
 * Applies a new choice everywhere: stored at once (also while signed out);
 * while signed in, the user's own status and member entries change at once and
 * the service is told. While the hub is down the published status is offline;
 * the hub publishes the stored choice again when it reconnects. Never rejects.
 */
export async function applyPresencePreference(presence: Presence): Promise<void> {
  usePresenceStore.getState().setPreference(presence);
  const user = useAuthStore.getState().user;
  if (!user) return;
  const status: Presence = isRealtimeOffline(useRealtimeStore.getState().status) ? 'offline' : presence;
  useAuthStore.getState().updateUser({ status });
  useServerStore.getState().updateMemberStatus(user.id, status);
  try {
    await userApi.updateMe({ status });
  } catch {
    toast.error(translate('presence.error.updateFailed'));
  }
}
