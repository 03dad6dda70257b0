// Live media objects of the voice session: one record per page, outside the
// stores because they are neither serialisable nor anything a screen renders.
import { defaultMediaClient } from './media/client';
import type { MediaClient, MediaLocalAudioTrack, MediaRoom } from './media/livekit';

interface VoiceRuntime {
  /** The media client's constructors; tests hand in fakes. */
  client: MediaClient;
  currentRoom: MediaRoom | null;
  /**
   * Bumped by every join and leave. A join that finds it changed after an await
   * was overtaken and tears down whatever it created.
   */
  joinGeneration: number;
  /** Remote user id → the element playing that user's microphone. */
  remoteAudioElements: Map<string, HTMLMediaElement>;
  /** Remote user id → the element playing that user's screen-share sound. */
  remoteScreenShareAudioElements: Map<string, HTMLMediaElement>;
  /** Remote user id → stops that user's speaking monitor. */
  remoteSpeakingMonitors: Map<string, () => void>;
  /** Stops the local speaking monitor. */
  disposeSpeakingMonitor: (() => void) | null;
  /** The captured microphone. */
  currentLocalAudioTrack: MediaLocalAudioTrack | null;
  /** The track of the room's microphone publication. */
  currentPublishedAudioTrack: MediaLocalAudioTrack | null;
  /** The noise-suppressed track being sent; null while the raw one is. */
  currentProcessedAudioTrack: MediaStreamTrack | null;
  /** The noise-suppression setting the sent track was built with; null when nothing is published. */
  currentPublishedNoiseSuppressionPreference: boolean | null;
  /** A rebuild of the sent track is still wanted. */
  pendingMicrophonePipelineRefresh: boolean;
  microphonePipelineRefreshPromise: Promise<void> | null;
  /** Enabled state last applied to the publication; null when none was. */
  currentAppliedMicrophoneEnabled: boolean | null;
  pendingMicrophoneEnabledSync: boolean;
  microphoneEnabledSyncPromise: Promise<void> | null;
  manualMutePreference: boolean;
  pushToTalkPressed: boolean;
}

function createVoiceRuntime(client: MediaClient = defaultMediaClient): VoiceRuntime {
  return {
    client,
    currentRoom: null,
    joinGeneration: 0,
    remoteAudioElements: new Map(),
    remoteScreenShareAudioElements: new Map(),
    remoteSpeakingMonitors: new Map(),
    disposeSpeakingMonitor: null,
    currentLocalAudioTrack: null,
    currentPublishedAudioTrack: null,
    currentProcessedAudioTrack: null,
    currentPublishedNoiseSuppressionPreference: null,
    pendingMicrophonePipelineRefresh: false,
    microphonePipelineRefreshPromise: null,
    currentAppliedMicrophoneEnabled: null,
    pendingMicrophoneEnabledSync: false,
    microphoneEnabledSyncPromise: null,
    manualMutePreference: false,
    pushToTalkPressed: false,
  };
}

export const voiceRuntime: VoiceRuntime = createVoiceRuntime();

/** Puts the runtime back to its start with the given client (tests). */
export function resetVoiceRuntime(client: MediaClient = defaultMediaClient): void {
  Object.assign(voiceRuntime, createVoiceRuntime(client));
}
