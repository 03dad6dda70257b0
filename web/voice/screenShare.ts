// Screen share: the presets, starting, stopping and restarting the user's own
// share, and the list of everyone's shares that the voice store shows.
import { translate, type DictionaryKey } from '../core/i18n';
import { useVoiceStore, type ScreenShareInfo, type ScreenSharePreferences } from '../core/stores';
import { toast } from '../core/stores/toastStore';
import {
  RoomEvent,
  Track,
  asClientTrack,
  type MediaParticipant,
  type MediaRoom,
  type MediaSourcePublication,
  type ScreenShareCaptureOptions,
  type TrackPublishOptions,
} from './media/livekit';
import { voiceRuntime } from './runtime';

type Resolution = ScreenSharePreferences['resolution'];
type FrameRate = ScreenSharePreferences['frameRate'];

interface Preset {
  width: number;
  height: number;
  bitrate: Record<FrameRate, number>;
  noteKey: DictionaryKey;
}

const presets: Record<Resolution, Preset> = {
  '720p': { width: 1280, height: 720, bitrate: { 30: 2_500_000, 60: 4_000_000 }, noteKey: 'screenShare.modal.resolution.720.note' },
  '900p': { width: 1600, height: 900, bitrate: { 30: 3_500_000, 60: 5_500_000 }, noteKey: 'screenShare.modal.resolution.900.note' },
  '1080p': { width: 1920, height: 1080, bitrate: { 30: 5_000_000, 60: 8_000_000 }, noteKey: 'screenShare.modal.resolution.1080.note' },
};

/** Any resolution the presets do not know is 1080p. */
const presetOf = (resolution: string): Preset => presets[resolution as Resolution] ?? presets['1080p'];

interface ScreenShareOption<V> {
  value: V;
  label: string;
  noteKey: DictionaryKey;
}

export const screenShareResolutionOptions: ReadonlyArray<ScreenShareOption<Resolution>> = (['720p', '900p', '1080p'] as const).map((value) => ({
  value,
  label: value,
  noteKey: presets[value].noteKey,
}));

export const screenShareFrameRateOptions: ReadonlyArray<ScreenShareOption<FrameRate>> = [
  { value: 30, label: '30 FPS', noteKey: 'screenShare.modal.frameRate.30.note' },
  { value: 60, label: '60 FPS', noteKey: 'screenShare.modal.frameRate.60.note' },
];

export function screenShareContentHint(preferences: Pick<ScreenSharePreferences, 'resolution' | 'frameRate'>): ScreenSharePreferences['contentHint'] {
  if (preferences.frameRate >= 60) return 'motion';
  return presetOf(preferences.resolution) === presets['1080p'] ? 'detail' : 'text';
}

/** What the share asks of the capture and of the publication, for these preferences. */
export function screenShareArguments(preferences: ScreenSharePreferences): { capture: ScreenShareCaptureOptions; publish: TrackPublishOptions } {
  const preset = presetOf(preferences.resolution);
  const frameRate = preferences.frameRate >= 60 ? 60 : 30;
  return {
    capture: {
      audio: preferences.includeAudio,
      systemAudio: preferences.includeAudio ? 'include' : 'exclude',
      resolution: { width: preset.width, height: preset.height, frameRate: preferences.frameRate },
      contentHint: screenShareContentHint(preferences),
      surfaceSwitching: 'include',
      selfBrowserSurface: 'exclude',
      video: true,
    },
    publish: { screenShareEncoding: { maxBitrate: preset.bitrate[frameRate], maxFramerate: preferences.frameRate } },
  };
}

const surfaceKeys: Record<string, DictionaryKey> = {
  browser: 'voice.screenShare.surface.browser',
  window: 'voice.screenShare.surface.window',
  monitor: 'voice.screenShare.surface.monitor',
};

/** The name of what a share shows, from the settings of its track. */
export function screenShareSurfaceLabel(publication: MediaSourcePublication | undefined): string {
  const track = publication?.videoTrack ?? publication?.track;
  let surface: unknown;
  try {
    surface = (track?.mediaStreamTrack?.getSettings?.() as { displaySurface?: unknown } | undefined)?.displaySurface;
  } catch {
    surface = undefined;
  }
  return translate(typeof surface === 'string' && surface in surfaceKeys ? surfaceKeys[surface]! : 'voice.screenShare.surface.default');
}

function shareOf(participant: MediaParticipant, isLocal: boolean): ScreenShareInfo | null {
  const video = participant.getTrackPublication(Track.Source.ScreenShare);
  if (!video) return null;
  const audio = participant.getTrackPublication(Track.Source.ScreenShareAudio);
  const surfaceLabel = screenShareSurfaceLabel(video);
  return {
    userId: participant.identity,
    displayName: participant.name?.trim() ? participant.name : participant.identity,
    surfaceLabel,
    label: translate('voice.screenShare.label', { value: surfaceLabel }),
    isLocal,
    videoTrack: asClientTrack<'videoTrack'>(video.videoTrack ?? video.track),
    audioTrack: asClientTrack<'audioTrack'>(audio?.audioTrack ?? audio?.track),
  };
}

/** The own share first, then those of the others in the room's order. */
function collectScreenShares(room: MediaRoom): ScreenShareInfo[] {
  const shares: ScreenShareInfo[] = [];
  const own = shareOf(room.localParticipant, true);
  if (own) shares.push(own);
  for (const participant of room.remoteParticipants.values()) {
    const share = shareOf(participant, false);
    if (share) shares.push(share);
  }
  return shares;
}

export function refreshScreenShares(room: MediaRoom): void {
  const shares = collectScreenShares(room);
  const voice = useVoiceStore.getState();
  voice.setScreenShares(shares);
  for (const participant of useVoiceStore.getState().participants) {
    const share = shares.find((entry) => entry.userId === participant.userId);
    if (participant.isScreenSharing === !!share && participant.screenShareLabel === (share?.surfaceLabel ?? null)) continue;
    voice.updateParticipant(participant.userId, { isScreenSharing: !!share, screenShareLabel: share?.surfaceLabel ?? null });
  }
}

const isScreenShareSource = (publication: { source?: Track.Source }) =>
  publication.source === Track.Source.ScreenShare || publication.source === Track.Source.ScreenShareAudio;

/** Keeps the list of shares in step with the room: tracks coming and going, people coming and going. */
export function registerScreenShareHandlers(room: MediaRoom): void {
  const refresh = () => {
    if (voiceRuntime.currentRoom === room) refreshScreenShares(room);
  };
  const onPublication = (publication: { source?: Track.Source }) => {
    if (isScreenShareSource(publication)) refresh();
  };
  room.on(RoomEvent.TrackPublished, onPublication);
  room.on(RoomEvent.TrackUnpublished, onPublication);
  room.on(RoomEvent.LocalTrackPublished, onPublication);
  room.on(RoomEvent.LocalTrackUnpublished, onPublication);
  room.on(RoomEvent.TrackSubscribed, (_track, publication) => onPublication(publication));
  room.on(RoomEvent.TrackUnsubscribed, (_track, publication) => onPublication(publication));
  room.on(RoomEvent.ParticipantConnected, refresh);
  room.on(RoomEvent.ParticipantDisconnected, refresh);
}

export function isScreenShareSupported(): boolean {
  return typeof navigator !== 'undefined' && typeof navigator.mediaDevices?.getDisplayMedia === 'function';
}

/** The user closed the system's picker or refused it: nothing to say. */
const isRefusal = (error: unknown) => {
  const name = (error as { name?: unknown } | null)?.name;
  return name === 'AbortError' || name === 'NotAllowedError';
};

export async function startScreenShare(silent = false): Promise<void> {
  const room = voiceRuntime.currentRoom;
  const voice = useVoiceStore.getState();
  if (!room || !voice.activeChannelId) {
    toast.info(translate('voice.screenShare.requireVoice'));
    return;
  }
  if (!voice.canShareScreen) {
    toast.info(translate('voice.screenShare.notAllowed'));
    return;
  }
  if (!isScreenShareSupported()) {
    toast.error(translate('voice.screenShare.unsupported'));
    return;
  }
  voice.setScreenShareStarting(true);
  try {
    const { capture, publish } = screenShareArguments(voice.screenSharePreferences);
    await room.localParticipant.setScreenShareEnabled(true, capture, publish);
    // Left, or moved to another room, while the picker was open: that session is gone, so is this capture.
    if (voiceRuntime.currentRoom !== room) {
      await room.localParticipant.setScreenShareEnabled(false).catch(() => undefined);
      return;
    }
    refreshScreenShares(room);
    useVoiceStore.getState().setActiveScreenShare(room.localParticipant.identity);
    if (!silent) toast.success(translate('voice.screenShare.started'));
  } catch (error) {
    if (!isRefusal(error)) {
      console.warn('[voice] screen share failed', error);
      toast.error(translate('voice.screenShare.startFailed'));
    }
  } finally {
    useVoiceStore.getState().setScreenShareStarting(false);
  }
}

export async function stopScreenShareFor(room: MediaRoom | null, silent = false): Promise<void> {
  if (!room) return;
  const local = room.localParticipant;
  if (!local.isScreenShareEnabled && !local.getTrackPublication(Track.Source.ScreenShare)) {
    refreshScreenShares(room);
    return;
  }
  try {
    await local.setScreenShareEnabled(false);
  } catch (error) {
    console.warn('[voice] screen share stop failed', error);
  }
  refreshScreenShares(room);
  if (!silent) toast.info(translate('voice.screenShare.stopped'));
}

export function stopScreenShare(silent = false): Promise<void> {
  return stopScreenShareFor(voiceRuntime.currentRoom, silent);
}

/** Opens the system's picker again with the current preferences; silent unless the start fails. */
export async function restartScreenShare(): Promise<void> {
  await stopScreenShare(true);
  await startScreenShare(true);
}
