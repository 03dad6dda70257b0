// The user's microphone in a room: capture, publication, and the one rule that
// decides whether it is on (manual mute, push-to-talk, deafen, server mute and
// the permission to speak). Rebuilding the sent track and applying that rule
// each run as a single flight (a request made while a pass runs is served by
// one more pass), and a pass of either waits for a running pass of the other:
// the publication never sees two operations at once.
import { useAuthStore } from '../core/session';
import { useSettingsStore } from '../core/settings/settingsStore';
import { translate } from '../core/i18n';
import { useServerStore, useVoiceStore } from '../core/stores';
import { toast } from '../core/stores/toastStore';
import { Track, type AudioCaptureOptions, type MediaLocalAudioTrack, type MediaRoom, type TrackPublishOptions } from './media/livekit';
import { applyInputGain, withInputGain } from './inputGain';
import { createNoiseSuppressedStream, disposeNoiseSuppressor, suppressorWaitsForGesture } from './noiseSuppressor';
import { findServerIdOfChannel } from './participants';
import { voiceRuntime } from './runtime';

const microphoneRetryDelayMs = 150;

const microphonePublishOptions: TrackPublishOptions = {
  dtx: true,
  name: 'microphone',
  source: Track.Source.Microphone,
  stopMicTrackOnMute: true,
};

function microphoneCaptureOptions(): AudioCaptureOptions {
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

let publicationTail: Promise<unknown> = Promise.resolve();

/**
 * Runs work on the microphone publication after whatever runs on it now: the
 * rebuild loop, the apply loop and the join's first publish take turns.
 */
export function withMicrophonePublication<T>(work: () => Promise<T>): Promise<T> {
  const run = publicationTail.then(work);
  publicationTail = run.catch(() => undefined);
  return run;
}

/** Two tries, the second after a short wait: a device just released by another page is often busy once. */
export async function createMicrophoneTrack(): Promise<MediaLocalAudioTrack> {
  try {
    return await voiceRuntime.client.createLocalAudioTrack(microphoneCaptureOptions());
  } catch {
    await wait(microphoneRetryDelayMs);
    return voiceRuntime.client.createLocalAudioTrack(microphoneCaptureOptions());
  }
}

interface SelectedTrack {
  /** The media track to send. */
  track: MediaStreamTrack;
  /** The suppressor's output when that is what is sent. */
  processed: MediaStreamTrack | null;
}

/** The raw track, or the noise suppressor's output when the setting is on and the suppressor runs. */
async function selectPublishTrack(local: MediaLocalAudioTrack, noiseSuppression: boolean): Promise<SelectedTrack> {
  const raw = local.mediaStreamTrack;
  if (!noiseSuppression || typeof MediaStream === 'undefined') return { track: raw, processed: null };
  const [output] = (await createNoiseSuppressedStream(new MediaStream([raw]))).getAudioTracks();
  if (!output || output === raw) return { track: raw, processed: null };
  return { track: output, processed: output };
}

/**
 * The chosen track through the input gain stage; the stage's output is then the
 * processed track to stop, and stopping it stops the suppressor's output under it.
 */
function withGainStage(chosen: SelectedTrack): SelectedTrack {
  const sent = withInputGain(chosen.track, chosen.processed);
  return sent === chosen.track ? chosen : { track: sent, processed: sent };
}

/**
 * Publishes the microphone, or swaps the sent track inside the existing publication.
 * A failure puts the previous track back where it can and is thrown on.
 */
export async function publishMicrophone(room: MediaRoom, carried: CarriedMicrophone | null = null): Promise<void> {
  const local = voiceRuntime.currentLocalAudioTrack;
  if (!local || room !== voiceRuntime.currentRoom) {
    voiceRuntime.pendingMicrophonePipelineRefresh = true;
    if (carried) stopCarriedMicrophone(carried);
    return;
  }
  // What decides this publish is read before any await.
  const noiseSuppression = useSettingsStore.getState().noiseSuppressionEnabled;
  const previousPublished = voiceRuntime.currentPublishedAudioTrack;
  const previousProcessed = voiceRuntime.currentProcessedAudioTrack;
  const previousPreference = voiceRuntime.currentPublishedNoiseSuppressionPreference;
  const previousSent = previousPublished?.mediaStreamTrack ?? null;
  const mutedBefore = useVoiceStore.getState().isMuted;
  // What a switch carried over is sent again as it is, while it was built for this capture and this setting.
  const reused = carried && carried.capture === local && carried.noiseSuppression === noiseSuppression && !previousPublished;
  if (carried && !reused) stopMediaTrack(carried.processed);
  const chosen = reused ? { track: carried.sent, processed: carried.processed } : await selectPublishTrack(local, noiseSuppression);
  const selected = reused ? chosen : withGainStage(chosen);
  const isKept = (track: MediaStreamTrack) => track === local.mediaStreamTrack || track === previousSent || track === previousProcessed;
  if (room !== voiceRuntime.currentRoom) {
    if (selected.processed && !isKept(selected.processed)) stopMediaTrack(selected.processed);
    return;
  }
  try {
    if (previousPublished) {
      await previousPublished.replaceTrack(selected.track, true);
    } else {
      const publication = await room.localParticipant.publishTrack(selected.track, microphonePublishOptions);
      const published = publication.audioTrack ?? publication.track ?? local;
      if (room !== voiceRuntime.currentRoom) {
        // The room was left while the publication was under way: nothing may stay live.
        stopLocalTrack(published);
        stopLocalTrack(local);
        stopMediaTrack(selected.processed);
        return;
      }
      voiceRuntime.currentPublishedAudioTrack = published;
    }
    voiceRuntime.currentProcessedAudioTrack = selected.processed;
    voiceRuntime.currentPublishedNoiseSuppressionPreference = noiseSuppression;
    if (mutedBefore || !isMicrophoneWanted()) {
      await room.localParticipant.setMicrophoneEnabled(false);
      voiceRuntime.currentAppliedMicrophoneEnabled = false;
      // The store follows what was applied, or a later pass that finds nothing to change leaves it saying "on".
      setOwnFlags(true, false);
    }
    if (previousProcessed && previousProcessed !== selected.processed && previousProcessed !== local.mediaStreamTrack && previousProcessed !== selected.track) {
      stopMediaTrack(previousProcessed);
    }
    if (!chosen.processed) disposeNoiseSuppressor();
    if (noiseSuppression && !chosen.processed && suppressorWaitsForGesture()) rebuildOnNextGesture(room);
  } catch (error) {
    voiceRuntime.currentPublishedAudioTrack = previousPublished;
    voiceRuntime.currentProcessedAudioTrack = previousProcessed;
    voiceRuntime.currentPublishedNoiseSuppressionPreference = previousPreference;
    if (selected.processed && !isKept(selected.processed)) stopMediaTrack(selected.processed);
    if (previousPublished && previousSent && previousPublished.mediaStreamTrack !== previousSent) {
      try {
        await previousPublished.replaceTrack(previousSent, true);
        if (mutedBefore) await room.localParticipant.setMicrophoneEnabled(false);
      } catch {
        // the error that matters is the first one
      }
    }
    throw error;
  }
}

const gestureEvents = ['pointerdown', 'keydown'] as const;
let disarmGestureRebuild: (() => void) | null = null;

/**
 * The raw track went out because the suppressor's audio could not start before
 * a user gesture (a session resumed after a reload): the next press rebuilds it.
 */
function rebuildOnNextGesture(room: MediaRoom): void {
  if (disarmGestureRebuild || typeof window === 'undefined' || typeof window.addEventListener !== 'function') return;
  const onGesture = () => {
    disarmGestureRebuild?.();
    if (room !== voiceRuntime.currentRoom || !useSettingsStore.getState().noiseSuppressionEnabled) return;
    voiceRuntime.pendingMicrophonePipelineRefresh = true;
    refreshMicrophonePipeline().catch((error: unknown) => console.warn('[voice] microphone rebuild failed', error));
  };
  for (const name of gestureEvents) window.addEventListener(name, onGesture, { capture: true });
  disarmGestureRebuild = () => {
    for (const name of gestureEvents) window.removeEventListener(name, onGesture, { capture: true });
    disarmGestureRebuild = null;
  };
}

/**
 * Rebuilds the sent track until it matches the noise-suppression setting, one
 * rebuild at a time; a request during a rebuild is served by one more pass.
 */
export function refreshMicrophonePipeline(): Promise<void> {
  if (!voiceRuntime.currentRoom) return Promise.resolve();
  if (!useVoiceStore.getState().canPublishMicrophone) {
    voiceRuntime.pendingMicrophonePipelineRefresh = false;
    return Promise.resolve();
  }
  const hasMicrophone = () => voiceRuntime.currentLocalAudioTrack !== null && voiceRuntime.currentPublishedAudioTrack !== null;
  if (!hasMicrophone()) {
    voiceRuntime.pendingMicrophonePipelineRefresh = true;
    return Promise.resolve();
  }
  const differs = () => voiceRuntime.currentPublishedNoiseSuppressionPreference !== useSettingsStore.getState().noiseSuppressionEnabled;
  if (!voiceRuntime.pendingMicrophonePipelineRefresh && !differs()) return Promise.resolve();
  if (voiceRuntime.microphonePipelineRefreshPromise) {
    voiceRuntime.pendingMicrophonePipelineRefresh = true;
    return voiceRuntime.microphonePipelineRefreshPromise;
  }
  const loop = (async () => {
    try {
      let ran: boolean;
      do {
        ran = await withMicrophonePublication(async () => {
          const room = voiceRuntime.currentRoom;
          // A microphone released meanwhile keeps the request pending for the next capture, without spinning.
          if (!room || !hasMicrophone()) return false;
          voiceRuntime.pendingMicrophonePipelineRefresh = false;
          await publishMicrophone(room);
          return true;
        });
      } while (ran && (voiceRuntime.pendingMicrophonePipelineRefresh || differs()));
    } finally {
      voiceRuntime.microphonePipelineRefreshPromise = null;
    }
  })();
  voiceRuntime.microphonePipelineRefreshPromise = loop;
  return loop;
}

/** Captures and publishes again what is missing; false when no microphone is published. */
async function ensureMicrophonePublished(room: MediaRoom): Promise<boolean> {
  if (!useVoiceStore.getState().canPublishMicrophone || room !== voiceRuntime.currentRoom) return false;
  try {
    if (!voiceRuntime.currentLocalAudioTrack) {
      const track = await createMicrophoneTrack();
      if (room !== voiceRuntime.currentRoom || voiceRuntime.currentLocalAudioTrack) {
        stopLocalTrack(track);
        return voiceRuntime.currentPublishedAudioTrack !== null;
      }
      voiceRuntime.currentLocalAudioTrack = track;
    }
    if (!voiceRuntime.currentPublishedAudioTrack) await publishMicrophone(room);
  } catch (error) {
    console.warn('[voice] microphone recovery failed', error);
    await releaseMicrophone(room);
  }
  return voiceRuntime.currentPublishedAudioTrack !== null;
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
        const ran = await withMicrophonePublication(async () => {
          // Cleared and read after the wait: requests made while a rebuild ran are all served by this pass.
          voiceRuntime.pendingMicrophoneEnabledSync = false;
          const room = voiceRuntime.currentRoom;
          if (!room) return false;
          await ensureMicrophonePublished(room);
          await applyMicrophoneEnabled(room, isMicrophoneWanted());
          return true;
        });
        if (!ran) break;
      }
    } finally {
      voiceRuntime.microphoneEnabledSyncPromise = null;
    }
  })();
  voiceRuntime.microphoneEnabledSyncPromise = loop;
  return loop;
}

export function stopMediaTrack(track: MediaStreamTrack | null | undefined): void {
  if (track && track.readyState !== 'ended') track.stop();
}

export function stopLocalTrack(track: MediaLocalAudioTrack | null): void {
  if (!track) return;
  try {
    track.stop();
  } catch {
    // already stopped
  }
  stopMediaTrack(track.mediaStreamTrack);
}

/** What a switch of rooms carries over: the capture and the track built on it that the old room sent. */
export interface CarriedMicrophone {
  capture: MediaLocalAudioTrack;
  /** The sent track: the capture's own, or the suppressor's or the gain stage's output. */
  sent: MediaStreamTrack;
  /** The sent track when it is not the capture's (stopping it stops what it was built on). */
  processed: MediaStreamTrack | null;
  noiseSuppression: boolean | null;
}

/**
 * For a switch of rooms: clears the state as a release does, but gives the
 * live capture and the track sent from it back instead of stopping them, so
 * the next room sends the same audio without opening the device or building
 * the noise suppressor again. The room, whose publication still holds the sent
 * track, must then disconnect without stopping its tracks. Null, with
 * everything stopped, when nothing live is published.
 */
export function detachMicrophoneCapture(): CarriedMicrophone | null {
  const capture = voiceRuntime.currentLocalAudioTrack;
  const sent = voiceRuntime.currentPublishedAudioTrack?.mediaStreamTrack;
  const live = (track: MediaStreamTrack | null | undefined) => track?.readyState === 'live';
  if (!capture || !sent || !live(capture.mediaStreamTrack) || !live(sent)) {
    void releaseMicrophone(null);
    return null;
  }
  const carried: CarriedMicrophone = {
    capture,
    sent,
    processed: sent === capture.mediaStreamTrack ? null : sent,
    noiseSuppression: voiceRuntime.currentPublishedNoiseSuppressionPreference,
  };
  const processed = voiceRuntime.currentProcessedAudioTrack;
  clearMicrophoneFields();
  if (processed && processed !== sent && processed !== capture.mediaStreamTrack) stopMediaTrack(processed);
  return carried;
}

/** Stops what a switch carried over and nobody took. */
export function stopCarriedMicrophone(carried: CarriedMicrophone): void {
  stopMediaTrack(carried.processed);
  stopLocalTrack(carried.capture);
  if (carried.processed) disposeNoiseSuppressor();
}

function clearMicrophoneFields(): void {
  voiceRuntime.currentPublishedAudioTrack = null;
  voiceRuntime.currentLocalAudioTrack = null;
  voiceRuntime.currentProcessedAudioTrack = null;
  voiceRuntime.currentPublishedNoiseSuppressionPreference = null;
  voiceRuntime.pendingMicrophonePipelineRefresh = false;
  voiceRuntime.pendingMicrophoneEnabledSync = false;
  voiceRuntime.currentAppliedMicrophoneEnabled = null;
}

/** Unpublishes (with a room) and stops every microphone track; the state is cleared first. */
export async function releaseMicrophone(room: MediaRoom | null): Promise<void> {
  const published = voiceRuntime.currentPublishedAudioTrack;
  const local = voiceRuntime.currentLocalAudioTrack;
  const processed = voiceRuntime.currentProcessedAudioTrack;
  const sent = published?.mediaStreamTrack ?? null;
  clearMicrophoneFields();
  if (room && published) {
    try {
      await room.localParticipant.unpublishTrack(published.mediaStreamTrack, true);
    } catch {
      // the room may already be gone; the tracks are stopped below either way
    }
  }
  stopLocalTrack(published);
  if (processed && processed !== sent && processed !== local?.mediaStreamTrack) stopMediaTrack(processed);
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

/** The mute button: flips the manual mute, unless a server mute or a missing permission forbids speaking. */
export async function toggleMute(): Promise<void> {
  if (!voiceRuntime.currentRoom) return;
  if (isServerMutedInActiveChannel()) {
    toast.info(translate('voice.service.serverMutedBlocked'));
    return;
  }
  if (!useVoiceStore.getState().canPublishMicrophone) {
    toast.info(translate('voice.service.noSpeakPermission'));
    return;
  }
  voiceRuntime.manualMutePreference = !voiceRuntime.manualMutePreference;
  useVoiceStore.getState().setManualMutePreference(voiceRuntime.manualMutePreference);
  await syncMicrophoneEnabled();
}

/** The push-to-talk shortcut went down (true) or up (false); open mic ignores it in the wanted-state rule. */
export async function handlePushToTalk(pressed: boolean): Promise<void> {
  voiceRuntime.pushToTalkPressed = pressed;
  useVoiceStore.getState().setPushToTalkPressed(pressed);
  if (voiceRuntime.currentRoom) await syncMicrophoneEnabled();
}

/** Follows the noise-suppression setting and the activation mode; gives the function that stops following. */
export function followMicrophoneSettings(): () => void {
  return useSettingsStore.subscribe((state, previous) => {
    if (state.noiseSuppressionEnabled !== previous.noiseSuppressionEnabled && voiceRuntime.currentRoom) {
      voiceRuntime.pendingMicrophonePipelineRefresh = true;
      refreshMicrophonePipeline().catch((error: unknown) => console.warn('[voice] microphone rebuild failed', error));
    }
    if (state.inputGain !== previous.inputGain && applyInputGain() && voiceRuntime.currentRoom) {
      // The first gain other than 100 % needs a stage in the pipeline.
      voiceRuntime.pendingMicrophonePipelineRefresh = true;
      refreshMicrophonePipeline().catch((error: unknown) => console.warn('[voice] microphone rebuild failed', error));
    }
    if (state.voiceActivationMode !== previous.voiceActivationMode) {
      if (state.voiceActivationMode !== 'push-to-talk' && voiceRuntime.pushToTalkPressed) {
        voiceRuntime.pushToTalkPressed = false;
        useVoiceStore.getState().setPushToTalkPressed(false);
      }
      if (voiceRuntime.currentRoom) syncMicrophoneEnabled().catch((error: unknown) => console.warn('[voice] microphone sync failed', error));
    }
  });
}
