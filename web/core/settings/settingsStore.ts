import { create } from 'zustand';
import { createJSONStorage, persist, type StateStorage } from 'zustand/middleware';
import type { LocalePreference } from '../i18n/types';

export type VoiceActivationMode = 'open-mic' | 'push-to-talk';
export type PushToTalkRegistrationStatus = 'idle' | 'registered' | 'error' | 'unsupported';

export const settingsStorageKey = 'quorvel-settings';
export const settingsStorageVersion = 0;
export const defaultLocalePreference: LocalePreference = 'system';
export const defaultPushToTalkShortcut = 'Alt+Shift+V';

export interface PersistedSettings {
  localePreference: LocalePreference;
  /** Null: the default device. */
  micDeviceId: string | null;
  /** Null: the default device. */
  outputDeviceId: string | null;
  noiseSuppressionEnabled: boolean;
  /** Percent. */
  inputGain: number;
  /** Percent. */
  outputVolume: number;
  /** Whole number 0 to 100; volume of the join and leave sounds. */
  roomSoundEffectsVolume: number;
  /** Server id → user ids muted locally. Never an empty list; each id once. */
  localMutedUsersByServer: Record<string, string[]>;
  /** Server id → (user id → percent 0 to 200). Never an empty map; 100 is never stored. */
  memberVolumesByServer: Record<string, Record<string, number>>;
  voiceActivationMode: VoiceActivationMode;
  /** An accelerator text such as "Alt+Shift+V". */
  pushToTalkShortcut: string;
}

export interface SettingsState extends PersistedSettings {
  /** Outcome of the last shortcut registration; not persisted. */
  pushToTalkRegistrationStatus: PushToTalkRegistrationStatus;
  /** Shown for `error` and `unsupported`; not persisted. */
  pushToTalkRegistrationError: string | null;

  setLocalePreference: (preference: LocalePreference) => void;
  setMicDeviceId: (deviceId: string | null) => void;
  setOutputDeviceId: (deviceId: string | null) => void;
  setNoiseSuppressionEnabled: (enabled: boolean) => void;
  setInputGain: (gain: number) => void;
  setOutputVolume: (volume: number) => void;
  setRoomSoundEffectsVolume: (volume: number) => void;
  setMemberLocallyMuted: (serverId: string, userId: string, muted: boolean) => void;
  setMemberVolume: (serverId: string, userId: string, volume: number) => void;
  setVoiceActivationMode: (mode: VoiceActivationMode) => void;
  setPushToTalkShortcut: (shortcut: string) => void;
  setPushToTalkRegistrationState: (status: PushToTalkRegistrationStatus, error?: string | null) => void;
}

export const initialPersistedSettings: Readonly<PersistedSettings> = Object.freeze({
  localePreference: defaultLocalePreference,
  micDeviceId: null,
  outputDeviceId: null,
  noiseSuppressionEnabled: true,
  inputGain: 100,
  outputVolume: 100,
  roomSoundEffectsVolume: 50,
  localMutedUsersByServer: {},
  memberVolumesByServer: {},
  voiceActivationMode: 'open-mic',
  pushToTalkShortcut: defaultPushToTalkShortcut,
});

const persistedFields = Object.keys(initialPersistedSettings) as (keyof PersistedSettings)[];

/** A member's playback volume: rounded, 0 to 200; anything not a finite number is 100. */
export function clampMemberVolume(value: number): number {
  if (typeof value !== 'number' || !Number.isFinite(value)) return 100;
  return Math.min(200, Math.max(0, Math.round(value)));
}

/** The join and leave sound volume: rounded, 0 to 100; anything not a finite number is 50. */
export function clampSoundEffectsVolume(value: number): number {
  if (typeof value !== 'number' || !Number.isFinite(value)) return 50;
  return Math.min(100, Math.max(0, Math.round(value)));
}

function isPlainObject(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

const nullableText = (value: unknown): value is string | null => value === null || typeof value === 'string';

const fieldIsValid: { [K in keyof PersistedSettings]: (value: unknown) => boolean } = {
  localePreference: (value) => value === 'system' || value === 'en' || value === 'tr',
  micDeviceId: nullableText,
  outputDeviceId: nullableText,
  noiseSuppressionEnabled: (value) => typeof value === 'boolean',
  inputGain: (value) => typeof value === 'number',
  outputVolume: (value) => typeof value === 'number',
  roomSoundEffectsVolume: (value) => typeof value === 'number',
  localMutedUsersByServer: isPlainObject,
  memberVolumesByServer: isPlainObject,
  voiceActivationMode: (value) => value === 'open-mic' || value === 'push-to-talk',
  pushToTalkShortcut: (value) => typeof value === 'string',
};

// A stored map is kept as stored, except entries the actions could never have written.
function readMutedUsers(stored: Record<string, unknown>): Record<string, string[]> {
  const result: Record<string, string[]> = {};
  for (const [serverId, users] of Object.entries(stored)) {
    if (!Array.isArray(users)) continue;
    const ids = [...new Set(users.filter((id): id is string => typeof id === 'string'))];
    if (ids.length > 0) result[serverId] = ids;
  }
  return result;
}

function readMemberVolumes(stored: Record<string, unknown>): Record<string, Record<string, number>> {
  const result: Record<string, Record<string, number>> = {};
  for (const [serverId, volumes] of Object.entries(stored)) {
    if (!isPlainObject(volumes)) continue;
    const kept: Record<string, number> = {};
    for (const [userId, volume] of Object.entries(volumes)) {
      if (typeof volume === 'number' && Number.isFinite(volume)) kept[userId] = volume;
    }
    if (Object.keys(kept).length > 0) result[serverId] = kept;
  }
  return result;
}

/**
 * Lays the stored settings over the current ones, one level deep. Stored values
 * are taken as they are (no clamping); only a field of the wrong kind, which
 * would break the code reading it, keeps its current value.
 */
export function mergeStoredSettings<S extends PersistedSettings>(stored: unknown, current: S): S {
  if (!isPlainObject(stored)) return current;
  const merged: S = { ...current };
  for (const field of persistedFields) {
    if (!Object.hasOwn(stored, field)) continue;
    const value = stored[field];
    if (!fieldIsValid[field](value)) continue;
    if (field === 'localMutedUsersByServer') {
      merged.localMutedUsersByServer = readMutedUsers(value as Record<string, unknown>);
    } else if (field === 'memberVolumesByServer') {
      merged.memberVolumesByServer = readMemberVolumes(value as Record<string, unknown>);
    } else {
      (merged as Record<string, unknown>)[field] = value;
    }
  }
  return merged;
}

export function pickPersistedSettings(state: PersistedSettings): PersistedSettings {
  const picked = {} as Record<keyof PersistedSettings, unknown>;
  for (const field of persistedFields) picked[field] = state[field];
  return picked as PersistedSettings;
}

// Storage that is present but refuses writes (quota, private mode) must not
// make a settings change throw; the value then lives in memory only.
function guardedLocalStorage(): StateStorage {
  const storage = window.localStorage;
  return {
    getItem: (name) => storage.getItem(name),
    setItem: (name, value) => {
      try {
        storage.setItem(name, value);
      } catch (error) {
        console.warn(`[settings] could not write '${name}' to localStorage`, error);
      }
    },
    removeItem: (name) => {
      try {
        storage.removeItem(name);
      } catch (error) {
        console.warn(`[settings] could not remove '${name}' from localStorage`, error);
      }
    },
  };
}

export const useSettingsStore = create<SettingsState>()(
  persist<SettingsState, [], [], PersistedSettings>(
    (set) => ({
      ...initialPersistedSettings,
      localMutedUsersByServer: {},
      memberVolumesByServer: {},
      pushToTalkRegistrationStatus: 'idle',
      pushToTalkRegistrationError: null,

      setLocalePreference: (localePreference) => set({ localePreference }),
      setMicDeviceId: (micDeviceId) => set({ micDeviceId }),
      setOutputDeviceId: (outputDeviceId) => set({ outputDeviceId }),
      setNoiseSuppressionEnabled: (noiseSuppressionEnabled) => set({ noiseSuppressionEnabled }),
      setInputGain: (inputGain) => set({ inputGain }),
      setOutputVolume: (outputVolume) => set({ outputVolume }),
      setRoomSoundEffectsVolume: (volume) => set({ roomSoundEffectsVolume: clampSoundEffectsVolume(volume) }),

      setMemberLocallyMuted: (serverId, userId, muted) =>
        set((state) => {
          const current = state.localMutedUsersByServer[serverId] ?? [];
          const next = muted
            ? current.includes(userId)
              ? current
              : [...current, userId]
            : current.filter((id) => id !== userId);
          const byServer = { ...state.localMutedUsersByServer };
          if (next.length > 0) byServer[serverId] = next;
          else delete byServer[serverId];
          return { localMutedUsersByServer: byServer };
        }),

      setMemberVolume: (serverId, userId, volume) =>
        set((state) => {
          const clamped = clampMemberVolume(volume);
          const volumes = { ...state.memberVolumesByServer[serverId] };
          if (clamped === 100) delete volumes[userId];
          else volumes[userId] = clamped;
          const byServer = { ...state.memberVolumesByServer };
          if (Object.keys(volumes).length > 0) byServer[serverId] = volumes;
          else delete byServer[serverId];
          return { memberVolumesByServer: byServer };
        }),

      setVoiceActivationMode: (voiceActivationMode) => set({ voiceActivationMode }),
      setPushToTalkShortcut: (pushToTalkShortcut) => set({ pushToTalkShortcut }),
      setPushToTalkRegistrationState: (pushToTalkRegistrationStatus, pushToTalkRegistrationError = null) =>
        set({ pushToTalkRegistrationStatus, pushToTalkRegistrationError }),
    }),
    {
      name: settingsStorageKey,
      version: settingsStorageVersion,
      storage: createJSONStorage(guardedLocalStorage),
      partialize: pickPersistedSettings,
      merge: (stored, current) => mergeStoredSettings(stored, current),
    },
  ),
);
