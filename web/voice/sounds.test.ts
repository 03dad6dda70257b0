import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { useSettingsStore } from '../core/settings/settingsStore';
import { playVoiceSound, playingVoiceSounds, preloadVoiceSound, resetVoiceSounds, voiceSoundUrls } from './sounds';
import { FakeAudio } from './testing/fakeAudio';

beforeEach(() => {
  vi.stubGlobal('Audio', FakeAudio);
  FakeAudio.reset();
  resetVoiceSounds();
});
afterEach(() => vi.unstubAllGlobals());

describe('voice sounds', () => {
  it('preloads one element per sound, once', () => {
    const join = preloadVoiceSound('join') as unknown as FakeAudio;
    expect(preloadVoiceSound('join')).toBe(join as unknown as HTMLAudioElement);
    expect(join).toMatchObject({ src: '/sounds/voice/join.wav', preload: 'auto', loaded: true });
    expect((preloadVoiceSound('leave') as unknown as FakeAudio).src).toBe('/sounds/voice/out.wav');
  });

  it.each([
    [0, 0],
    [50, 0.5],
    [100, 1],
  ])('plays at the sound-effects volume %s as %s', (setting, volume) => {
    useSettingsStore.getState().setRoomSoundEffectsVolume(setting);
    preloadVoiceSound('join');
    playVoiceSound('join');
    expect(FakeAudio.played).toEqual([{ src: voiceSoundUrls.join, volume }]);
  });

  it('plays overlapping sounds as separate clones, each held until it ends', () => {
    preloadVoiceSound('join');
    playVoiceSound('join');
    playVoiceSound('join');
    expect(FakeAudio.played).toHaveLength(2);
    const clones = [...playingVoiceSounds()] as unknown as FakeAudio[];
    expect(clones).toHaveLength(2);
    clones[0]!.dispatch('ended');
    clones[1]!.dispatch('error');
    expect(playingVoiceSounds().size).toBe(0);
    expect(clones.map((clone) => clone.listenerCount())).toEqual([0, 0]);
  });

  it('forgets a clone whose playback is refused, and plays nothing before preloading', async () => {
    playVoiceSound('leave');
    expect(playingVoiceSounds().size).toBe(0);
    preloadVoiceSound('leave');
    FakeAudio.refusePlay = true;
    playVoiceSound('leave');
    await Promise.resolve();
    await Promise.resolve();
    expect(playingVoiceSounds().size).toBe(0);
  });
});
