// The join and leave sounds, preloaded once and played as clones so that
// overlapping sounds each play in full.
import { useSettingsStore } from '../core/settings/settingsStore';

type VoiceSoundKind = 'join' | 'leave';

export const voiceSoundUrls: Readonly<Record<VoiceSoundKind, string>> = Object.freeze({
  join: '/sounds/voice/join.wav',
  leave: '/sounds/voice/out.wav',
});

const preloaded = new Map<VoiceSoundKind, HTMLAudioElement>();
/** Held until they end, so they are not collected mid-sound. */
const playing = new Set<HTMLAudioElement>();

export function preloadVoiceSound(kind: VoiceSoundKind): HTMLAudioElement | null {
  if (typeof Audio === 'undefined') return null;
  let element = preloaded.get(kind);
  if (!element) {
    element = new Audio(voiceSoundUrls[kind]);
    element.preload = 'auto';
    element.load();
    preloaded.set(kind, element);
  }
  return element;
}

/** The sound-effects setting (0 to 100) as an element volume. */
function soundVolume(): number {
  const value = useSettingsStore.getState().roomSoundEffectsVolume;
  return Math.min(1, Math.max(0, (Number.isFinite(value) ? value : 50) / 100));
}

export function playVoiceSound(kind: VoiceSoundKind): void {
  const source = preloaded.get(kind);
  if (!source) return;
  const clone = source.cloneNode(true) as HTMLAudioElement;
  clone.volume = soundVolume();
  const forget = () => {
    clone.removeEventListener('ended', forget);
    clone.removeEventListener('error', forget);
    playing.delete(clone);
  };
  clone.addEventListener('ended', forget);
  clone.addEventListener('error', forget);
  playing.add(clone);
  try {
    const started = clone.play();
    if (started && typeof started.catch === 'function') started.catch(forget);
  } catch {
    forget();
  }
}

/** Sounds playing now (tests). */
export function playingVoiceSounds(): ReadonlySet<HTMLAudioElement> {
  return playing;
}

/** Forgets every element (tests). */
export function resetVoiceSounds(): void {
  preloaded.clear();
  playing.clear();
}
