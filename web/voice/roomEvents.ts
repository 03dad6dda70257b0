// What the engine does on the events of a room and of its participants.
import { useVoiceStore } from '../core/stores';
import { startAudioOnNextGesture } from './audioUnlock';
import {
  ParticipantEvent,
  RoomEvent,
  Track,
  type MediaParticipant,
  type MediaPublication,
  type MediaRemoteParticipant,
  type MediaRoom,
} from './media/livekit';
import { mapConnectionQuality, syncParticipantFlags, toRoomVoiceParticipant } from './participants';
import {
  attachMicrophoneAudio,
  attachRemoteAudio,
  attachScreenShareAudio,
  detachMicrophoneAudio,
  detachRemoteAudio,
  detachScreenShareAudio,
} from './playback';
import { voiceRuntime } from './runtime';
import { playVoiceSound } from './sounds';

type PublicationLike = Pick<MediaPublication, 'kind' | 'source'>;

const isAudioFrom = (publication: PublicationLike, source: Track.Source) =>
  publication.kind === Track.Kind.Audio && publication.source === source;

const isMicrophoneAudio = (publication: PublicationLike) => isAudioFrom(publication, Track.Source.Microphone);
const isScreenShareAudio = (publication: PublicationLike) => isAudioFrom(publication, Track.Source.ScreenShareAudio);

export function registerParticipantHandlers(participant: MediaParticipant): void {
  participant.on(ParticipantEvent.IsSpeakingChanged, () => syncParticipantFlags(participant));
  const onMuteChange = (publication: PublicationLike) => {
    if (isMicrophoneAudio(publication)) syncParticipantFlags(participant);
  };
  participant.on(ParticipantEvent.TrackMuted, onMuteChange);
  participant.on(ParticipantEvent.TrackUnmuted, onMuteChange);
}

/** A remote participant who is in the room: listed, followed and heard. */
export function admitRemoteParticipant(participant: MediaRemoteParticipant): void {
  useVoiceStore.getState().addParticipant(toRoomVoiceParticipant(participant));
  registerParticipantHandlers(participant);
  syncParticipantFlags(participant);
  attachRemoteAudio(participant);
}

interface RoomEventHooks {
  /** The room dropped the session without being asked to. */
  onDropped: (room: MediaRoom) => void;
}

export function registerRoomHandlers(room: MediaRoom, hooks: RoomEventHooks): void {
  const isCurrent = () => voiceRuntime.currentRoom === room;

  room.on(RoomEvent.ParticipantConnected, (participant: MediaRemoteParticipant) => {
    if (!isCurrent()) return;
    admitRemoteParticipant(participant);
    playVoiceSound('join');
  });

  room.on(RoomEvent.ParticipantDisconnected, (participant: MediaRemoteParticipant) => {
    if (!isCurrent()) return;
    detachRemoteAudio(participant);
    useVoiceStore.getState().removeParticipant(participant.identity);
    playVoiceSound('leave');
  });

  room.on(RoomEvent.ActiveSpeakersChanged, (speakers: MediaParticipant[]) => {
    const speaking = new Set(speakers.map((speaker) => speaker.identity));
    const voice = useVoiceStore.getState();
    for (const entry of voice.participants) voice.updateParticipant(entry.userId, { isSpeaking: speaking.has(entry.userId) });
  });

  const onMuteChange = (publication: PublicationLike, participant: MediaParticipant) => {
    if (isMicrophoneAudio(publication)) syncParticipantFlags(participant);
  };
  room.on(RoomEvent.TrackMuted, onMuteChange);
  room.on(RoomEvent.TrackUnmuted, onMuteChange);

  room.on(RoomEvent.TrackSubscribed, (_track, publication: PublicationLike, participant: MediaRemoteParticipant) => {
    if (isMicrophoneAudio(publication)) attachMicrophoneAudio(participant);
    else if (isScreenShareAudio(publication)) attachScreenShareAudio(participant);
  });

  room.on(RoomEvent.TrackUnsubscribed, (_track, publication: PublicationLike, participant: MediaRemoteParticipant) => {
    if (isMicrophoneAudio(publication)) detachMicrophoneAudio(participant);
    else if (isScreenShareAudio(publication)) detachScreenShareAudio(participant);
  });

  room.on(RoomEvent.ConnectionQualityChanged, (quality, participant: MediaParticipant) => {
    if (participant === room.localParticipant) useVoiceStore.getState().setConnectionQuality(mapConnectionQuality(quality));
  });

  room.on(RoomEvent.AudioPlaybackStatusChanged, (playing: boolean) => {
    if (!playing && isCurrent()) startAudioOnNextGesture(room);
  });

  room.on(RoomEvent.Disconnected, () => {
    if (isCurrent()) hooks.onDropped(room);
  });
}
