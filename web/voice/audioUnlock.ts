// The engine's autoplay rule may hold remote audio back when a room is joined
// without a user gesture (a resume after a reload). The room's audio is then
// started on the next pointer press or key press.
import type { MediaRoom } from './media/livekit';
import { voiceRuntime } from './runtime';

const gestureEvents = ['pointerdown', 'keydown'] as const;
let disarm: (() => void) | null = null;

export function startAudioOnNextGesture(room: MediaRoom): void {
  if (disarm || typeof window === 'undefined' || typeof window.addEventListener !== 'function') return;
  const onGesture = () => {
    disarm?.();
    if (voiceRuntime.currentRoom === room) void room.startAudio().catch(() => undefined);
  };
  for (const name of gestureEvents) window.addEventListener(name, onGesture, { capture: true });
  disarm = () => {
    for (const name of gestureEvents) window.removeEventListener(name, onGesture, { capture: true });
    disarm = null;
  };
}

/** Checks the room once it is connected; the playback-status event covers later changes. */
export function ensureRoomAudioPlays(room: MediaRoom): void {
  if (!room.canPlaybackAudio) startAudioOnNextGesture(room);
}

export function cancelAudioUnlock(): void {
  disarm?.();
}
