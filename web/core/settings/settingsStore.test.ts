// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { clampMemberVolume, clampSoundEffectsVolume, settingsStorageKey } from './settingsStore';

type StoreModule = typeof import('./settingsStore');

// The store reads its stored value once, when its module loads.
async function freshStore(stored?: string): Promise<StoreModule> {
  localStorage.clear();
  if (stored !== undefined) localStorage.setItem(settingsStorageKey, stored);
  vi.resetModules();
  return import('./settingsStore');
}

const storedValue = () => JSON.parse(localStorage.getItem(settingsStorageKey) ?? 'null') as unknown;

const initialState = {
  localePreference: 'system',
  micDeviceId: null,
  outputDeviceId: null,
  noiseSuppressionEnabled: true,
  inputGain: 100,
  outputVolume: 100,
  roomSoundEffectsVolume: 50,
  localMutedUsersByServer: {},
  memberVolumesByServer: {},
  voiceActivationMode: 'open-mic',
  pushToTalkShortcut: 'Alt+Shift+V',
};

beforeEach(() => localStorage.clear());
afterEach(() => vi.restoreAllMocks());

describe('clamps', () => {
  it.each([
    [150, 150],
    [250, 200],
    [-3, 0],
    [99.5, 100],
    [42.4, 42],
    [Number.NaN, 100],
    [Number.POSITIVE_INFINITY, 100],
    ['80' as unknown as number, 100],
  ])('member volume %s gives %s', (value, expected) => {
    expect(clampMemberVolume(value)).toBe(expected);
  });

  it.each([
    [-5, 0],
    [42.6, 43],
    [120, 100],
    [Number.NaN, 50],
    [Number.NEGATIVE_INFINITY, 50],
  ])('sound effects volume %s gives %s', (value, expected) => {
    expect(clampSoundEffectsVolume(value)).toBe(expected);
  });
});

describe('member maps', () => {
  it('keeps no entry for a volume of 100 and no empty server map', async () => {
    const { useSettingsStore } = await freshStore();
    const { setMemberVolume } = useSettingsStore.getState();
    setMemberVolume('s1', 'u1', 150);
    setMemberVolume('s1', 'u2', 250);
    expect(useSettingsStore.getState().memberVolumesByServer).toEqual({ s1: { u1: 150, u2: 200 } });
    setMemberVolume('s1', 'u1', 100);
    setMemberVolume('s1', 'u2', Number.NaN);
    expect(useSettingsStore.getState().memberVolumesByServer).toEqual({});
  });

  it('mutes a user once per server and drops the server with its last user', async () => {
    const { useSettingsStore } = await freshStore();
    const { setMemberLocallyMuted } = useSettingsStore.getState();
    setMemberLocallyMuted('s1', 'u1', true);
    setMemberLocallyMuted('s1', 'u1', true);
    setMemberLocallyMuted('s2', 'u1', true);
    expect(useSettingsStore.getState().localMutedUsersByServer).toEqual({ s1: ['u1'], s2: ['u1'] });
    setMemberLocallyMuted('s1', 'u1', false);
    setMemberLocallyMuted('s3', 'u9', false);
    expect(useSettingsStore.getState().localMutedUsersByServer).toEqual({ s2: ['u1'] });
  });

  it('replaces both maps and notifies on every change, also an idle one', async () => {
    const { useSettingsStore } = await freshStore();
    const listener = vi.fn();
    useSettingsStore.subscribe(listener);
    const before = useSettingsStore.getState();
    before.setMemberLocallyMuted('s1', 'u1', false);
    before.setMemberVolume('s1', 'u1', 100);
    expect(listener).toHaveBeenCalledTimes(2);
    const after = useSettingsStore.getState();
    expect(after.localMutedUsersByServer).not.toBe(before.localMutedUsersByServer);
    expect(after.memberVolumesByServer).not.toBe(before.memberVolumesByServer);
  });

  it('stores the sound-effects volume clamped and the gains as given', async () => {
    const { useSettingsStore } = await freshStore();
    const state = useSettingsStore.getState();
    state.setRoomSoundEffectsVolume(42.6);
    state.setInputGain(180);
    state.setOutputVolume(-20);
    state.setPushToTalkRegistrationState('error', 'taken');
    expect(useSettingsStore.getState()).toMatchObject({
      roomSoundEffectsVolume: 43,
      inputGain: 180,
      outputVolume: -20,
      pushToTalkRegistrationStatus: 'error',
      pushToTalkRegistrationError: 'taken',
    });
    state.setPushToTalkRegistrationState('registered');
    expect(useSettingsStore.getState().pushToTalkRegistrationError).toBeNull();
  });
});

describe('persistence', () => {
  it('writes version 0 and exactly the eleven persisted fields', async () => {
    const { useSettingsStore } = await freshStore();
    useSettingsStore.getState().setPushToTalkRegistrationState('unsupported', 'no shortcuts here');
    useSettingsStore.getState().setMemberVolume('s1', 'u1', 30);
    expect(storedValue()).toEqual({
      state: { ...initialState, memberVolumesByServer: { s1: { u1: 30 } } },
      version: 0,
    });
  });

  it('reads every field back after a reload', async () => {
    const first = await freshStore();
    const state = first.useSettingsStore.getState();
    state.setLocalePreference('en');
    state.setMicDeviceId('mic-2');
    state.setOutputDeviceId('out-3');
    state.setNoiseSuppressionEnabled(false);
    state.setInputGain(130);
    state.setOutputVolume(70);
    state.setRoomSoundEffectsVolume(10);
    state.setMemberLocallyMuted('s1', 'u1', true);
    state.setMemberVolume('s1', 'u2', 60);
    state.setVoiceActivationMode('push-to-talk');
    state.setPushToTalkShortcut('Ctrl+Space');
    const written = localStorage.getItem(settingsStorageKey) ?? '';

    const { useSettingsStore } = await freshStore(written);
    expect(useSettingsStore.getState()).toMatchObject({
      localePreference: 'en',
      micDeviceId: 'mic-2',
      outputDeviceId: 'out-3',
      noiseSuppressionEnabled: false,
      inputGain: 130,
      outputVolume: 70,
      roomSoundEffectsVolume: 10,
      localMutedUsersByServer: { s1: ['u1'] },
      memberVolumesByServer: { s1: { u2: 60 } },
      voiceActivationMode: 'push-to-talk',
      pushToTalkShortcut: 'Ctrl+Space',
      pushToTalkRegistrationStatus: 'idle',
      pushToTalkRegistrationError: null,
    });
  });

  it.each([
    ['a missing field keeps its initial value', { state: { inputGain: 180 }, version: 0 }, { inputGain: 180, roomSoundEffectsVolume: 50 }],
    ['values are not clamped', { state: { roomSoundEffectsVolume: 140 }, version: 0 }, { roomSoundEffectsVolume: 140 }],
    ['registration fields are never read', { state: { pushToTalkRegistrationStatus: 'registered' }, version: 0 }, { pushToTalkRegistrationStatus: 'idle' }],
    [
      'a field of the wrong kind keeps its initial value',
      { state: { memberVolumesByServer: null, inputGain: 'loud', localePreference: 'fr', micDeviceId: 'mic-1' }, version: 0 },
      { memberVolumesByServer: {}, inputGain: 100, localePreference: 'system', micDeviceId: 'mic-1' },
    ],
    [
      'map entries the actions could not have written are dropped',
      { state: { localMutedUsersByServer: { s1: [], s2: ['u1', 'u1', 7], s3: 'u1' }, memberVolumesByServer: { s1: {}, s2: { u1: 'x', u2: 40 } } }, version: 0 },
      { localMutedUsersByServer: { s2: ['u1'] }, memberVolumesByServer: { s2: { u2: 40 } } },
    ],
    ['a state that is not an object is ignored', { state: 'garbage', version: 0 }, initialState],
  ])('%s', async (_case, stored, expected) => {
    const { useSettingsStore } = await freshStore(JSON.stringify(stored));
    expect(useSettingsStore.getState()).toMatchObject(expected);
  });

  it('does not migrate another version: initial values and a console error', async () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    const { useSettingsStore } = await freshStore(JSON.stringify({ state: { inputGain: 10 }, version: 1 }));
    expect(useSettingsStore.getState()).toMatchObject(initialState);
    expect(error).toHaveBeenCalledOnce();
  });

  it('starts from initial values on invalid JSON and overwrites it at the next change', async () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    const { useSettingsStore } = await freshStore('{not json');
    expect(useSettingsStore.getState()).toMatchObject(initialState);
    expect(error).not.toHaveBeenCalled();
    useSettingsStore.getState().setInputGain(90);
    expect(storedValue()).toMatchObject({ state: { inputGain: 90 }, version: 0 });
  });

  it('keeps working in memory when storage refuses writes', async () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    const { useSettingsStore } = await freshStore();
    vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new DOMException('full', 'QuotaExceededError');
    });
    expect(() => useSettingsStore.getState().setInputGain(75)).not.toThrow();
    expect(useSettingsStore.getState().inputGain).toBe(75);
    expect(warn).toHaveBeenCalled();
  });

  it('keeps working in memory without localStorage', async () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    vi.spyOn(window, 'localStorage', 'get').mockImplementation(() => {
      throw new DOMException('denied', 'SecurityError');
    });
    vi.resetModules();
    const { useSettingsStore } = await import('./settingsStore');
    useSettingsStore.getState().setOutputVolume(55);
    expect(useSettingsStore.getState().outputVolume).toBe(55);
    expect(warn).toHaveBeenCalledOnce();
  });
});
