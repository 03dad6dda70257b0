import { create } from 'zustand';
import { registerSessionReset } from '../session/resetRegistry';
import { listOf, omitKey, removeWhere, setKey, type IdMap } from './collections';
import type { UserLabel } from '../records';

/** The hub connection as the interface shows it. */
export type RealtimeStatus = 'disconnected' | 'connecting' | 'connected' | 'error';

/** Someone typing in a channel, or in a conversation (then `channelId` is the conversation's id). */
export interface TypingEntry {
  channelId: string;
  userId: string;
  username: UserLabel;
  displayName: UserLabel;
}

interface RealtimeStoreFields {
  status: RealtimeStatus;
  /** Last measured round trip of the hub's ping. */
  latencyMs: number | null;
  /** Who is typing where, ordered by the latest typing signal. */
  typing: IdMap<TypingEntry[]>;
}

interface RealtimeStoreActions {
  setStatus: (status: RealtimeStatus) => void;
  setLatency: (latencyMs: number | null) => void;
  setTyping: (key: string, entry: TypingEntry) => void;
  clearTyping: (key: string, userId: string) => void;
  reset: () => void;
}

export type RealtimeState = RealtimeStoreFields & RealtimeStoreActions;

export function initialRealtimeFields(): RealtimeStoreFields {
  return { status: 'disconnected', latencyMs: null, typing: {} };
}

/** Whether the hub status counts as not connected for presence purposes. */
export function isRealtimeOffline(status: RealtimeStatus | string): boolean {
  return status === 'disconnected' || status === 'error';
}

export const useRealtimeStore = create<RealtimeState>()((set) => ({
  ...initialRealtimeFields(),

  setStatus: (status) => set({ status }),

  setLatency: (latencyMs) => set({ latencyMs }),

  // A repeated user moves to the end, so the list follows the latest signal.
  setTyping: (key, entry) =>
    set((state) => {
      const others = removeWhere(listOf(state.typing, key), (listed) => listed.userId === entry.userId);
      return { typing: setKey(state.typing, key, [...others, entry]) };
    }),

  clearTyping: (key, userId) =>
    set((state) => {
      const list = listOf(state.typing, key);
      const next = removeWhere(list, (listed) => listed.userId === userId);
      if (next === list) return state;
      // An empty place is dropped, so the map does not grow with every channel ever typed in.
      return { typing: next.length === 0 ? omitKey(state.typing, key) : setKey(state.typing, key, next) };
    }),

  reset: () => set(initialRealtimeFields()),
}));

registerSessionReset('realtime', () => useRealtimeStore.getState().reset());
