import { create } from 'zustand';
import { isCount, type ReadStateSnapshot } from '../records';
import { placedKey, setKey, type IdMap } from './collections';
import { registerSessionReset } from '../session/resetRegistry';

/** Unread counts and read markers per text channel. */
export interface ReadStateMarkers {
  /** Unread messages; never below 0. */
  counts: IdMap<number>;
  firstUnreadAt: IdMap<string>;
  firstUnreadMessageId: IdMap<string>;
  lastReadAt: IdMap<string>;
  lastReadMessageId: IdMap<string>;
}

export interface ReadStateStoreFields extends ReadStateMarkers {
  /** The channel whose message list is on screen. */
  viewportChannelId: string | null;
  /** That list is scrolled to its newest message. */
  viewportAtBottom: boolean;
}

interface ReadStateStoreActions {
  /** Applies, for each text channel given, its snapshot or none; other channels stay. */
  setServerSnapshots: (textChannelIds: string[], snapshots: ReadStateSnapshot[]) => void;
  applySnapshot: (snapshot: ReadStateSnapshot) => void;
  /** One more unread for the message; a message counted before counts no more. */
  incrementFromMessage: (channelId: string, messageId: string, createdAt: string) => void;
  /** The markers stay. */
  clearCount: (channelId: string) => void;
  setViewportState: (channelId: string | null, atBottom: boolean) => void;
  reset: () => void;
}

export type ReadState = ReadStateStoreFields & ReadStateStoreActions;

export function initialReadStateFields(): ReadStateStoreFields {
  return {
    counts: {},
    firstUnreadAt: {},
    firstUnreadMessageId: {},
    lastReadAt: {},
    lastReadMessageId: {},
    viewportChannelId: null,
    viewportAtBottom: false,
  };
}

const markerKeys = ['firstUnreadAt', 'firstUnreadMessageId', 'lastReadAt', 'lastReadMessageId'] as const;

type MarkerKey = keyof ReadStateMarkers;

/** Copy-on-write markers: a map is copied the first time a channel's entry in it really changes. */
class MarkerDraft {
  private readonly copied = new Set<MarkerKey>();
  readonly markers: ReadStateMarkers;

  constructor(base: ReadStateMarkers) {
    const { counts, firstUnreadAt, firstUnreadMessageId, lastReadAt, lastReadMessageId } = base;
    this.markers = { counts, firstUnreadAt, firstUnreadMessageId, lastReadAt, lastReadMessageId };
  }

  private writable(key: MarkerKey): Record<string, number | string> {
    if (!this.copied.has(key)) {
      this.copied.add(key);
      (this.markers as unknown as Record<MarkerKey, object>)[key] = { ...this.markers[key] };
    }
    return this.markers[key];
  }

  set(key: MarkerKey, channelId: string, value: number | string): void {
    const map: Record<string, number | string> = this.markers[key];
    if (Object.hasOwn(map, channelId) && map[channelId] === value) return;
    this.writable(key)[channelId] = value;
  }

  delete(key: MarkerKey, channelId: string): void {
    if (!Object.hasOwn(this.markers[key], channelId)) return;
    delete this.writable(key)[channelId];
  }
}

function writeSnapshot(draft: MarkerDraft, channelId: string, snapshot: ReadStateSnapshot | null | undefined): void {
  const unread = snapshot ? snapshot.unreadCount : 0;
  // A snapshot whose count could not be read leaves the count shown.
  if (isCount(unread)) draft.set('counts', channelId, unread);
  for (const key of markerKeys) {
    const value: unknown = snapshot?.[key];
    if (typeof value === 'string' && value !== '') draft.set(key, channelId, value);
    else draft.delete(key, channelId);
  }
}

/**
 * The markers with one channel's snapshot applied. Without a snapshot the
 * channel has nothing unread and no markers; with one, the count is at least 0
 * and each marker is taken when it is a non-empty text and deleted otherwise.
 */
export function applyReadStateSnapshot(
  markers: ReadStateMarkers,
  channelId: string,
  snapshot: ReadStateSnapshot | null | undefined,
): ReadStateMarkers {
  const draft = new MarkerDraft(markers);
  writeSnapshot(draft, channelId, snapshot);
  return draft.markers;
}

// The messages already counted, by channel and id: a message delivered twice
// (by the hub, or by the hub and a catch-up) counts once, also where no list
// holds it to compare; the same id in another channel is another message.
const countedIds = new Set<string>();
const countedIdsKept = 5_000;

function firstCount(channelId: string, messageId: string): boolean {
  const key = placedKey(channelId, messageId);
  if (countedIds.has(key)) return false;
  countedIds.add(key);
  if (countedIds.size > countedIdsKept) countedIds.delete(countedIds.values().next().value!);
  return true;
}

export const useReadStateStore = create<ReadState>()((set) => ({
  ...initialReadStateFields(),

  setServerSnapshots: (textChannelIds, snapshots) =>
    set((state) => {
      if (textChannelIds.length === 0) return state;
      const byChannel = new Map(snapshots.map((snapshot) => [snapshot.channelId, snapshot] as const));
      const draft = new MarkerDraft(state);
      for (const channelId of textChannelIds) writeSnapshot(draft, channelId, byChannel.get(channelId));
      return draft.markers;
    }),

  applySnapshot: (snapshot) => set((state) => applyReadStateSnapshot(state, snapshot.channelId, snapshot)),

  incrementFromMessage: (channelId, messageId, createdAt) =>
    set((state) => {
      if (!firstCount(channelId, messageId)) return state;
      const patch: Partial<ReadStateMarkers> = { counts: setKey(state.counts, channelId, (state.counts[channelId] ?? 0) + 1) };
      if (!Object.hasOwn(state.firstUnreadAt, channelId)) patch.firstUnreadAt = setKey(state.firstUnreadAt, channelId, createdAt);
      if (!Object.hasOwn(state.firstUnreadMessageId, channelId)) {
        patch.firstUnreadMessageId = setKey(state.firstUnreadMessageId, channelId, messageId);
      }
      return patch;
    }),

  clearCount: (channelId) => set((state) => ({ counts: setKey(state.counts, channelId, 0) })),

  setViewportState: (channelId, atBottom) =>
    set((state) =>
      state.viewportChannelId === channelId && state.viewportAtBottom === atBottom
        ? state
        : { viewportChannelId: channelId, viewportAtBottom: atBottom },
    ),

  reset: () => {
    countedIds.clear();
    set(initialReadStateFields());
  },
}));

registerSessionReset('readState', () => useReadStateStore.getState().reset());
