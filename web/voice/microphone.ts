// The user's microphone in a room: capture, publication, and the one rule that
// decides whether it is on (manual mute, push-to-talk, deafen, server mute and
// the permission to speak). Applying that rule runs as a single flight: a
// request made while a pass runs is served by one more pass.
import { useAuthStore } from '../core/session';
import { useSettingsStore } from '../core/settings/settingsStore';
import { useServerStore, useVoiceStore } from '../core/stores';
import { Track, type AudioCaptureOptions, type MediaLocalAudioTrack, type MediaRoom, type TrackPublishOptions } from './media/livekit';
import { findServerIdOfChannel } from './participants';
import { voiceRuntime } from './runtime';

export const microphoneRetryDelayMs = 150;

export const microphonePublishOptions: TrackPublishOptions = {
  dtx: true,
  name: 'microphone',
  source: Track.Source.Microphone,
  stopMicTrackOnMute: true,
};

export function microphoneCaptureOptions(): AudioCaptureOptions {
  const deviceId = useSettingsStore.getState().micDeviceId;
  return {
    autoGainControl: false,
    sampleRate: 48000,
    channelCount: 1,
    ...(deviceId ? { deviceId } : {}),
    echoCancellation: true,
    noiseSuppression: false,
    voiceIsolation: false,
  };
}

export function isServerMutedInActiveChannel(): boolean {
  const serverId = findServerIdOfChannel(useVoiceStore.getState().activeChannelId);
  const userId = useAuthStore.getState().user?.id;
  if (!serverId || !userId) return false;
  return useServerStore.getState().members[serverId]?.find((member) => member.userId === userId)?.isMuted ?? false;
}

export function isMicrophoneWanted(): boolean {
  const voice = useVoiceStore.getState();
  if (!voice.canPublishMicrophone || voice.isDeafened || voiceRuntime.manualMutePreference || isServerMutedInActiveChannel()) return false;
  return useSettingsStore.getState().voiceActivationMode === 'push-to-talk' ? voiceRuntime.pushToTalkPressed : true;
}

const wait = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

/** Two tries, the second after a short wait: a device just released by another page is often busy once. */
export async function createMicrophoneTrack(): Promise<MediaLocalAudioTrack> {
  try {
    return await voiceRuntime.client.createLocalAudioTrack(microphoneCaptureOptions());
  } catch {
    await wait(microphoneRetryDelayMs);
    return voiceRuntime.client.createLocalAudioTrack(microphoneCaptureOptions());
  }
}

export async function publishMicrophone(room: MediaRoom): Promise<void> {
  const local = voiceRuntime.currentLocalAudioTrack;
  if (!local || room !== voiceRuntime.currentRoom || voiceRuntime.currentPublishedAudioTrack) return;
  const mutedBefore = useVoiceStore.getState().isMuted;
  const publication = await room.localParticipant.publishTrack(local.mediaStreamTrack, microphonePublishOptions);
  const published = publication.audioTrack ?? publication.track ?? local;
  if (room !== voiceRuntime.currentRoom) {
    // The room was left while the publication was under way: nothing may stay live.
    stopLocalTrack(published);
    stopLocalTrack(local);
    return;
  }
  voiceRuntime.currentPublishedAudioTrack = published;
  if (mutedBefore || !isMicrophoneWanted()) {
    await room.localParticipant.setMicrophoneEnabled(false);
    voiceRuntime.currentAppliedMicrophoneEnabled = false;
  }
}

function setOwnFlags(muted: boolean, speaking?: boolean): void {
  const userId = useAuthStore.getState().user?.id;
  const voice = useVoiceStore.getState();
  voice.setMuted(muted);
  if (!userId) return;
  const own = voice.participants.find((entry) => entry.userId === userId);
  voice.updateParticipant(userId, { isMuted: muted, isSpeaking: speaking ?? (muted ? false : (own?.isSpeaking ?? false)) });
}

async function applyMicrophoneEnabled(room: MediaRoom, wanted: boolean): Promise<void> {
  if (!voiceRuntime.currentPublishedAudioTrack) {
    voiceRuntime.currentAppliedMicrophoneEnabled = false;
    setOwnFlags(true, false);
    return;
  }
  if (voiceRuntime.currentAppliedMicrophoneEnabled === wanted) return;
  await room.localParticipant.setMicrophoneEnabled(wanted);
  voiceRuntime.currentAppliedMicrophoneEnabled = wanted;
  setOwnFlags(!wanted);
}

export function syncMicrophoneEnabled(): Promise<void> {
  if (!voiceRuntime.currentRoom) return Promise.resolve();
  voiceRuntime.pendingMicrophoneEnabledSync = true;
  if (voiceRuntime.microphoneEnabledSyncPromise) return voiceRuntime.microphoneEnabledSyncPromise;
  const loop = (async () => {
    try {
      while (voiceRuntime.pendingMicrophoneEnabledSync) {
        voiceRuntime.pendingMicrophoneEnabledSync = false;
        const room = voiceRuntime.currentRoom;
        if (!room) break;
        await applyMicrophoneEnabled(room, isMicrophoneWanted());
      }
    } finally {
      voiceRuntime.microphoneEnabledSyncPromise = null;
    }
  })();
  voiceRuntime.microphoneEnabledSyncPromise = loop;
  return loop;
}

function stopMediaTrack(track: MediaStreamTrack | null | undefined): void {
  if (track && track.readyState !== 'ended') track.stop();
}

function stopLocalTrack(track: MediaLocalAudioTrack | null): void {
  if (!track) return;
  try {
    track.stop();
  } catch {
    // already stopped
  }
  stopMediaTrack(track.mediaStreamTrack);
}

/** Unpublishes (with a room) and stops every microphone track; the state is cleared first. */
export async function releaseMicrophone(room: MediaRoom | null): Promise<void> {
  const published = voiceRuntime.currentPublishedAudioTrack;
  const local = voiceRuntime.currentLocalAudioTrack;
  voiceRuntime.currentPublishedAudioTrack = null;
  voiceRuntime.currentLocalAudioTrack = null;
  voiceRuntime.pendingMicrophoneEnabledSync = false;
  voiceRuntime.currentAppliedMicrophoneEnabled = null;
  if (room && published) {
    try {
      await room.localParticipant.unpublishTrack(published.mediaStreamTrack, true);
    } catch {
      // the room may already be gone; the tracks are stopped below either way
    }
  }
  stopLocalTrack(published);
  if (local !== published) stopLocalTrack(local);
}

/** Manual mute and a held shortcut never carry over into the next room. */
export function resetMicrophoneState(): void {
  voiceRuntime.manualMutePreference = false;
  voiceRuntime.pushToTalkPressed = false;
  voiceRuntime.pendingMicrophoneEnabledSync = false;
  voiceRuntime.currentAppliedMicrophoneEnabled = null;
  const voice = useVoiceStore.getState();
  voice.setManualMutePreference(false);
  voice.setPushToTalkPressed(false);
}
