import { create } from 'zustand';
import type { LocalAudioTrack, LocalVideoTrack, RemoteAudioTrack, RemoteVideoTrack, Room } from 'livekit-client';
import type { VoiceParticipant, UserLabel } from '../records';
import { registerSessionReset } from '../session/resetRegistry';
import { listOf, mapValues, mapWhere, mergeFields, removeWhere, setKey, type IdMap } from './collections';

export type VoiceScope = 'channel' | 'conversation';
export type ConnectionQuality = 'excellent' | 'good' | 'poor' | 'lost' | 'unknown';

/** One active screen share of the user's voice room; the voice engine fills these. */
export interface ScreenShareInfo {
  /** The participant's identity. */
  userId: string;
  /** The participant's name, else the identity. */
  displayName: UserLabel;
  label: UserLabel;
  surfaceLabel: string;
  /** The user's own share. */
  isLocal: boolean;
  videoTrack: LocalVideoTrack | RemoteVideoTrack | null;
  audioTrack: LocalAudioTrack | RemoteAudioTrack | null;
}

/** The preset of the user's next screen share. */
export interface ScreenSharePreferences {
  resolution: '720p' | '900p' | '1080p';
  frameRate: 30 | 60;
  /** Also share the sound of the shared surface. */
  includeAudio: boolean;
  contentHint: 'motion' | 'detail' | 'text';
}

export const defaultScreenSharePreferences: Readonly<ScreenSharePreferences> = Object.freeze({
  resolution: '1080p',
  frameRate: 30,
  includeAudio: false,
  contentHint: 'text',
});

export interface VoiceStoreFields {
  /** Kind of the room the user is in or joining. */
  activeScope: VoiceScope | null;
  activeChannelId: string | null;
  activeConversationId: string | null;
  room: Room | null;
  /** Everyone in the user's room, in join order. */
  participants: VoiceParticipant[];
  /** Who is in each voice channel. */
  channelParticipants: IdMap<VoiceParticipant[]>;
  /** Who is in each conversation call. */
  conversationParticipants: IdMap<VoiceParticipant[]>;
  isMuted: boolean;
  /** Muted by a moderator of the server whose voice channel the user is in. */
  isServerMuted: boolean;
  /** The join answer allows speaking. */
  canPublishMicrophone: boolean;
  /** The join answer allows screen sharing. */
  canShareScreen: boolean;
  /** The user's own mute choice, kept apart from push-to-talk. */
  manualMutePreference: boolean;
  pushToTalkPressed: boolean;
  isDeafened: boolean;
  /** A join is in progress. */
  connecting: boolean;
  connectionQuality: ConnectionQuality;
  screenShares: ScreenShareInfo[];
  /** The share shown large. */
  activeScreenShareUserId: string | null;
  screenShareStarting: boolean;
  screenShareModalOpen: boolean;
  screenSharePreferences: ScreenSharePreferences;
}

export interface VoiceParticipantProfile {
  displayName?: UserLabel;
  avatarUrl?: string | null;
}

interface VoiceStoreActions {
  setRoom: (room: Room | null) => void;
  setActiveChannel: (channelId: string | null) => void;
  setActiveConversation: (conversationId: string | null) => void;
  setParticipants: (participants: VoiceParticipant[]) => void;
  setChannelParticipantsSnapshot: (channelIds: string[], snapshot: IdMap<VoiceParticipant[]>) => void;
  setConversationParticipantsSnapshot: (conversationIds: string[], snapshot: IdMap<VoiceParticipant[]>) => void;
  updateUserProfile: (userId: string, changes: VoiceParticipantProfile) => void;
  updateParticipant: (userId: string, changes: Partial<VoiceParticipant>) => void;
  addParticipant: (participant: VoiceParticipant) => void;
  removeParticipant: (userId: string) => void;
  upsertChannelParticipant: (channelId: string, participant: VoiceParticipant) => void;
  removeChannelParticipant: (channelId: string, userId: string) => void;
  upsertConversationParticipant: (conversationId: string, participant: VoiceParticipant) => void;
  removeConversationParticipant: (conversationId: string, userId: string) => void;
  setMuted: (muted: boolean) => void;
  setServerMuted: (muted: boolean) => void;
  setSessionPublishCapabilities: (capabilities: { canPublishMicrophone: boolean; canShareScreen: boolean }) => void;
  setManualMutePreference: (muted: boolean) => void;
  setPushToTalkPressed: (pressed: boolean) => void;
  setDeafened: (deafened: boolean) => void;
  setConnecting: (connecting: boolean) => void;
  setConnectionQuality: (quality: ConnectionQuality) => void;
  setScreenShares: (shares: ScreenShareInfo[]) => void;
  setActiveScreenShare: (userId: string | null) => void;
  setScreenShareStarting: (starting: boolean) => void;
  setScreenShareModalOpen: (open: boolean) => void;
  setScreenSharePreferences: (preferences: ScreenSharePreferences) => void;
  /** The user left the room: everything back to its start, except who is in the other rooms. */
  resetConnection: () => void;
  resetAll: () => void;
}

export type VoiceState = VoiceStoreFields & VoiceStoreActions;

export function initialVoiceFields(): VoiceStoreFields {
  return {
    activeScope: null,
    activeChannelId: null,
    activeConversationId: null,
    room: null,
    participants: [],
    channelParticipants: {},
    conversationParticipants: {},
    isMuted: false,
    isServerMuted: false,
    canPublishMicrophone: false,
    canShareScreen: false,
    manualMutePreference: false,
    pushToTalkPressed: false,
    isDeafened: false,
    connecting: false,
    connectionQuality: 'unknown',
    screenShares: [],
    activeScreenShareUserId: null,
    screenShareStarting: false,
    screenShareModalOpen: false,
    screenSharePreferences: { ...defaultScreenSharePreferences },
  };
}

// Records are stored as copies, so a caller that goes on mutating its own
// object cannot change the store behind the observers' backs.
const copy = (participant: VoiceParticipant): VoiceParticipant => ({ ...participant });

function withoutUser(list: VoiceParticipant[], userId: string): VoiceParticipant[] {
  return removeWhere(list, (entry) => entry.userId === userId);
}

function upsert(list: VoiceParticipant[], participant: VoiceParticipant): VoiceParticipant[] {
  return [...withoutUser(list, participant.userId), copy(participant)];
}

type ScopeMap = 'channelParticipants' | 'conversationParticipants';

/** Which map holds the active room's list, and under which id. */
function activeRoomKey(state: VoiceStoreFields): { map: ScopeMap; id: string } | null {
  if (state.activeScope === 'channel' && state.activeChannelId) return { map: 'channelParticipants', id: state.activeChannelId };
  if (state.activeScope === 'conversation' && state.activeConversationId) {
    return { map: 'conversationParticipants', id: state.activeConversationId };
  }
  return null;
}

function applySnapshot(map: IdMap<VoiceParticipant[]>, ids: string[], snapshot: IdMap<VoiceParticipant[]>): IdMap<VoiceParticipant[]> {
  const result = { ...map };
  for (const id of ids) result[id] = Object.hasOwn(snapshot, id) ? (snapshot[id] ?? []).map(copy) : [];
  return result;
}

export const useVoiceStore = create<VoiceState>()((set) => ({
  ...initialVoiceFields(),

  setRoom: (room) => set({ room }),

  setActiveChannel: (channelId) =>
    set({ activeScope: channelId === null ? null : 'channel', activeChannelId: channelId, activeConversationId: null }),

  setActiveConversation: (conversationId) =>
    set({
      activeScope: conversationId === null ? null : 'conversation',
      activeConversationId: conversationId,
      activeChannelId: null,
    }),

  setParticipants: (participants) =>
    set((state) => {
      const list = participants.map(copy);
      const key = activeRoomKey(state);
      if (!key) return { participants: list };
      return { participants: list, [key.map]: setKey(state[key.map], key.id, list) };
    }),

  setChannelParticipantsSnapshot: (channelIds, snapshot) =>
    set((state) => ({ channelParticipants: applySnapshot(state.channelParticipants, channelIds, snapshot) })),

  setConversationParticipantsSnapshot: (conversationIds, snapshot) =>
    set((state) => ({
      conversationParticipants: applySnapshot(state.conversationParticipants, conversationIds, snapshot),
    })),

  updateUserProfile: (userId, changes) =>
    set((state) => {
      const fields: Partial<VoiceParticipant> = {};
      if (changes.displayName !== undefined) fields.displayName = changes.displayName;
      if (changes.avatarUrl !== undefined) fields.avatarUrl = changes.avatarUrl;
      const update = (list: VoiceParticipant[]) =>
        mapWhere(list, (entry) => entry.userId === userId, (entry) => mergeFields(entry, fields));
      const displayName = changes.displayName;
      return {
        participants: update(state.participants),
        channelParticipants: mapValues(state.channelParticipants, update),
        conversationParticipants: mapValues(state.conversationParticipants, update),
        screenShares:
          displayName === undefined
            ? state.screenShares
            : mapWhere(state.screenShares, (share) => share.userId === userId, (share) => mergeFields(share, { displayName })),
      };
    }),

  updateParticipant: (userId, changes) =>
    set((state) => {
      const update = (list: VoiceParticipant[]) =>
        mapWhere(list, (entry) => entry.userId === userId, (entry) => mergeFields(entry, { ...changes, userId }));
      const participants = update(state.participants);
      const key = activeRoomKey(state);
      if (!key) return participants === state.participants ? state : { participants };
      const map = state[key.map];
      // A room list not written yet starts from the room's participants.
      const base = Object.hasOwn(map, key.id) ? (map[key.id] as VoiceParticipant[]) : state.participants;
      const roomList = update(base);
      if (participants === state.participants && roomList === base) return state;
      return { participants, [key.map]: roomList === base ? map : setKey(map, key.id, roomList) };
    }),

  addParticipant: (participant) =>
    set((state) => {
      const participants = upsert(state.participants, participant);
      const key = activeRoomKey(state);
      if (!key) return { participants };
      const map = state[key.map];
      return { participants, [key.map]: setKey(map, key.id, upsert(listOf(map, key.id), participant)) };
    }),

  removeParticipant: (userId) =>
    set((state) => {
      const key = activeRoomKey(state);
      const roomPatch: Partial<VoiceStoreFields> = {};
      if (key) {
        const map = state[key.map];
        const list = listOf(map, key.id);
        const next = withoutUser(list, userId);
        if (next !== list) roomPatch[key.map] = setKey(map, key.id, next);
      }
      return {
        participants: withoutUser(state.participants, userId),
        ...roomPatch,
        screenShares: removeWhere(state.screenShares, (share) => share.userId === userId),
        activeScreenShareUserId: state.activeScreenShareUserId === userId ? null : state.activeScreenShareUserId,
      };
    }),

  upsertChannelParticipant: (channelId, participant) =>
    set((state) => ({
      channelParticipants: setKey(state.channelParticipants, channelId, upsert(listOf(state.channelParticipants, channelId), participant)),
    })),

  removeChannelParticipant: (channelId, userId) =>
    set((state) => {
      const list = listOf(state.channelParticipants, channelId);
      const next = withoutUser(list, userId);
      return next === list ? state : { channelParticipants: setKey(state.channelParticipants, channelId, next) };
    }),

  upsertConversationParticipant: (conversationId, participant) =>
    set((state) => ({
      conversationParticipants: setKey(
        state.conversationParticipants,
        conversationId,
        upsert(listOf(state.conversationParticipants, conversationId), participant),
      ),
    })),

  removeConversationParticipant: (conversationId, userId) =>
    set((state) => {
      const list = listOf(state.conversationParticipants, conversationId);
      const next = withoutUser(list, userId);
      return next === list ? state : { conversationParticipants: setKey(state.conversationParticipants, conversationId, next) };
    }),

  setMuted: (muted) => set({ isMuted: muted }),
  setServerMuted: (muted) => set({ isServerMuted: muted }),
  setSessionPublishCapabilities: ({ canPublishMicrophone, canShareScreen }) => set({ canPublishMicrophone, canShareScreen }),
  setManualMutePreference: (muted) => set({ manualMutePreference: muted }),
  setPushToTalkPressed: (pressed) => set({ pushToTalkPressed: pressed }),
  setDeafened: (deafened) => set({ isDeafened: deafened }),
  setConnecting: (connecting) => set({ connecting }),
  setConnectionQuality: (quality) => set({ connectionQuality: quality }),

  setScreenShares: (shares) =>
    set((state) => ({
      screenShares: shares,
      activeScreenShareUserId:
        state.activeScreenShareUserId !== null && shares.some((share) => share.userId === state.activeScreenShareUserId)
          ? state.activeScreenShareUserId
          : null,
    })),

  setActiveScreenShare: (userId) => set({ activeScreenShareUserId: userId }),
  setScreenShareStarting: (starting) => set({ screenShareStarting: starting }),
  setScreenShareModalOpen: (open) => set({ screenShareModalOpen: open }),
  setScreenSharePreferences: (preferences) => set({ screenSharePreferences: preferences }),

  resetConnection: () =>
    set((state) => ({
      ...initialVoiceFields(),
      channelParticipants: state.channelParticipants,
      conversationParticipants: state.conversationParticipants,
    })),

  resetAll: () => set(initialVoiceFields()),
}));

registerSessionReset('voice', () => useVoiceStore.getState().resetAll());
