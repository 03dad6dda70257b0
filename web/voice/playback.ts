// Remote audio: attaching and detaching the other participants' tracks, each
// played at the user's per-member volume (or silenced by a local mute).
import { useSettingsStore } from '../core/settings/settingsStore';
import { useVoiceStore } from '../core/stores';
import { Track, type MediaRemoteParticipant, type MediaRemotePublication, type MediaRoom } from './media/livekit';
import { findServerIdOfChannel } from './participants';
import { voiceRuntime } from './runtime';
import { startRemoteSpeakingMonitor, stopAllRemoteSpeakingMonitors, stopRemoteSpeakingMonitor } from './speakingMonitor';

function activeServerId(): string | null {
  return findServerIdOfChannel(useVoiceStore.getState().activeChannelId);
}

function isLocallyMuted(userId: string): boolean {
  const serverId = activeServerId();
  if (!serverId) return false;
  return (useSettingsStore.getState().localMutedUsersByServer[serverId] ?? []).includes(userId);
}

function getMemberVolume(userId: string): number {
  const serverId = activeServerId();
  if (!serverId) return 100;
  return useSettingsStore.getState().memberVolumesByServer[serverId]?.[userId] ?? 100;
}

/** The output level of the audio settings as a factor (0 to 1). */
function getOutputVolumeFactor(): number {
  const volume = useSettingsStore.getState().outputVolume;
  return Number.isFinite(volume) ? Math.min(100, Math.max(0, volume)) / 100 : 1;
}

/** 0 when locally muted, else the member volume (0 to 2, 1 by default) times the output level. */
function getPlaybackVolume(userId: string): number {
  return isLocallyMuted(userId) ? 0 : (getMemberVolume(userId) / 100) * getOutputVolumeFactor();
}

function applyPlaybackVolume(userId: string): void {
  const participant = voiceRuntime.currentRoom?.remoteParticipants.get(userId);
  if (!participant) return;
  const volume = getPlaybackVolume(userId);
  participant.setVolume(volume, Track.Source.Microphone);
  participant.setVolume(volume, Track.Source.ScreenShareAudio);
}

/** Re-applies every volume of the room; the member volume controls replace the settings maps. */
function applyAllPlaybackVolumes(): void {
  const room = voiceRuntime.currentRoom;
  if (!room) return;
  const userIds = new Set<string>([
    ...voiceRuntime.remoteAudioElements.keys(),
    ...voiceRuntime.remoteScreenShareAudioElements.keys(),
    ...room.remoteParticipants.keys(),
  ]);
  for (const userId of userIds) applyPlaybackVolume(userId);
}

type AudioKind = 'microphone' | 'screenShareAudio';

const sourceOf: Record<AudioKind, Track.Source> = {
  microphone: Track.Source.Microphone,
  screenShareAudio: Track.Source.ScreenShareAudio,
};

function elementsOf(kind: AudioKind): Map<string, HTMLMediaElement> {
  return kind === 'microphone' ? voiceRuntime.remoteAudioElements : voiceRuntime.remoteScreenShareAudioElements;
}

function audioPublications(participant: MediaRemoteParticipant, kind: AudioKind): MediaRemotePublication[] {
  return [...participant.audioTrackPublications.values()].filter(
    (publication) => publication.kind === Track.Kind.Audio && publication.source === sourceOf[kind] && publication.track,
  );
}

function attach(participant: MediaRemoteParticipant, kind: AudioKind): void {
  if (useVoiceStore.getState().isDeafened) return;
  const userId = participant.identity;
  const elements = elementsOf(kind);
  for (const publication of audioPublications(participant, kind)) {
    const track = publication.track!;
    const remembered = elements.get(userId);
    const element = remembered ? track.attach(remembered) : track.attach();
    element.autoplay = true;
    elements.set(userId, element);
    applyPlaybackVolume(userId);
    if (kind === 'microphone' && typeof MediaStream !== 'undefined') {
      startRemoteSpeakingMonitor(new MediaStream([track.mediaStreamTrack]), userId);
    }
  }
}

function detach(participant: MediaRemoteParticipant, kind: AudioKind): void {
  const userId = participant.identity;
  const elements = elementsOf(kind);
  for (const publication of audioPublications(participant, kind)) {
    const remembered = elements.get(userId);
    if (remembered) publication.track!.detach(remembered);
    else publication.track!.detach();
  }
  elements.delete(userId);
  if (kind === 'microphone') stopRemoteSpeakingMonitor(userId);
}

export const attachMicrophoneAudio = (participant: MediaRemoteParticipant) => attach(participant, 'microphone');
export const attachScreenShareAudio = (participant: MediaRemoteParticipant) => attach(participant, 'screenShareAudio');
export const detachMicrophoneAudio = (participant: MediaRemoteParticipant) => detach(participant, 'microphone');
export const detachScreenShareAudio = (participant: MediaRemoteParticipant) => detach(participant, 'screenShareAudio');

export function attachRemoteAudio(participant: MediaRemoteParticipant): void {
  attachMicrophoneAudio(participant);
  attachScreenShareAudio(participant);
}

export function detachRemoteAudio(participant: MediaRemoteParticipant): void {
  detachMicrophoneAudio(participant);
  detachScreenShareAudio(participant);
}

export function detachAllRemoteAudio(room: MediaRoom | null): void {
  if (room) for (const participant of room.remoteParticipants.values()) detachRemoteAudio(participant);
  voiceRuntime.remoteAudioElements.clear();
  voiceRuntime.remoteScreenShareAudioElements.clear();
  stopAllRemoteSpeakingMonitors();
}

let stopFollowingVolumes: (() => void) | null = null;

/** Once per page: the member volume controls and the output level take effect live while in a room. */
export function followPlaybackSettings(): void {
  if (stopFollowingVolumes) return;
  stopFollowingVolumes = useSettingsStore.subscribe((state, previous) => {
    if (
      state.localMutedUsersByServer !== previous.localMutedUsersByServer ||
      state.memberVolumesByServer !== previous.memberVolumesByServer ||
      state.outputVolume !== previous.outputVolume
    ) {
      applyAllPlaybackVolumes();
    }
  });
}
