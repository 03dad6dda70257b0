// Plays the room through the speaker chosen in the audio settings: on every
// new room and whenever the choice changes. Null means the system default.
import { useSettingsStore } from '../core/settings/settingsStore';
import { useVoiceStore } from '../core/stores';
import type { MediaRoom } from './media/livekit';
import { voiceRuntime } from './runtime';

const systemDefaultDeviceId = 'default';

async function applyOutputDevice(room: MediaRoom | null = voiceRuntime.currentRoom): Promise<void> {
  if (!room) return;
  const deviceId = useSettingsStore.getState().outputDeviceId ?? systemDefaultDeviceId;
  try {
    await room.switchActiveDevice('audiooutput', deviceId);
  } catch (error) {
    // A speaker unplugged meanwhile, or a browser without output selection: the room plays on the default.
    console.warn('[voice] speaker could not be switched', error);
  }
}

let stopFollowing: (() => void) | null = null;

/** Once per page. */
export function followOutputDevice(): () => void {
  if (stopFollowing) return stopFollowing;
  const offSettings = useSettingsStore.subscribe((state, previous) => {
    if (state.outputDeviceId !== previous.outputDeviceId) void applyOutputDevice();
  });
  const offVoice = useVoiceStore.subscribe((state, previous) => {
    if (state.room && state.room !== previous.room) void applyOutputDevice();
  });
  stopFollowing = () => {
    offSettings();
    offVoice();
    stopFollowing = null;
  };
  return stopFollowing;
}
