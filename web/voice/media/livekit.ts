// The shapes the engine works on, and the client's enum values it uses. The
// client's classes must satisfy the shapes (checked at the end of this file),
// and the fake rooms of the tests implement them: a renamed or re-typed client
// API fails the type check on both sides. Nothing here imports the client's
// code (only its types), so the engine loads without the library; its values
// are kept here as the client defines them (a test compares them).
import type {
  AudioCaptureOptions,
  ConnectionQuality as ClientConnectionQuality,
  LocalAudioTrack,
  LocalParticipant,
  Participant,
  ParticipantEvent as ClientParticipantEvent,
  ParticipantEventCallbacks,
  RemoteParticipant,
  RemoteTrack,
  RemoteTrackPublication,
  Room,
  RoomEvent as ClientRoomEvent,
  RoomEventCallbacks,
  ScreenShareCaptureOptions,
  Track as ClientTrack,
  TrackPublication,
  TrackPublishOptions,
} from 'livekit-client';
import type { ScreenShareInfo } from '../../core/stores';

export type { AudioCaptureOptions, RoomEventCallbacks, ScreenShareCaptureOptions, TrackPublishOptions };

export const RoomEvent = {
  ActiveSpeakersChanged: 'activeSpeakersChanged' as ClientRoomEvent.ActiveSpeakersChanged,
  AudioPlaybackStatusChanged: 'audioPlaybackChanged' as ClientRoomEvent.AudioPlaybackStatusChanged,
  ConnectionQualityChanged: 'connectionQualityChanged' as ClientRoomEvent.ConnectionQualityChanged,
  Disconnected: 'disconnected' as ClientRoomEvent.Disconnected,
  LocalTrackPublished: 'localTrackPublished' as ClientRoomEvent.LocalTrackPublished,
  LocalTrackUnpublished: 'localTrackUnpublished' as ClientRoomEvent.LocalTrackUnpublished,
  ParticipantConnected: 'participantConnected' as ClientRoomEvent.ParticipantConnected,
  ParticipantDisconnected: 'participantDisconnected' as ClientRoomEvent.ParticipantDisconnected,
  TrackMuted: 'trackMuted' as ClientRoomEvent.TrackMuted,
  TrackPublished: 'trackPublished' as ClientRoomEvent.TrackPublished,
  TrackSubscribed: 'trackSubscribed' as ClientRoomEvent.TrackSubscribed,
  TrackUnmuted: 'trackUnmuted' as ClientRoomEvent.TrackUnmuted,
  TrackUnpublished: 'trackUnpublished' as ClientRoomEvent.TrackUnpublished,
  TrackUnsubscribed: 'trackUnsubscribed' as ClientRoomEvent.TrackUnsubscribed,
} as const;

export const ParticipantEvent = {
  IsSpeakingChanged: 'isSpeakingChanged' as ClientParticipantEvent.IsSpeakingChanged,
  TrackMuted: 'trackMuted' as ClientParticipantEvent.TrackMuted,
  TrackUnmuted: 'trackUnmuted' as ClientParticipantEvent.TrackUnmuted,
} as const;

export const ConnectionQuality = {
  Excellent: 'excellent' as ClientConnectionQuality.Excellent,
  Good: 'good' as ClientConnectionQuality.Good,
  Poor: 'poor' as ClientConnectionQuality.Poor,
  Lost: 'lost' as ClientConnectionQuality.Lost,
  Unknown: 'unknown' as ClientConnectionQuality.Unknown,
} as const;

export const Track = {
  Source: {
    Microphone: 'microphone' as ClientTrack.Source.Microphone,
    ScreenShare: 'screen_share' as ClientTrack.Source.ScreenShare,
    ScreenShareAudio: 'screen_share_audio' as ClientTrack.Source.ScreenShareAudio,
  },
  Kind: {
    Audio: 'audio' as ClientTrack.Kind.Audio,
    Video: 'video' as ClientTrack.Kind.Video,
  },
} as const;
// The enums' types, under the names the client gives them.
export type RoomEvent = ClientRoomEvent;
export type ParticipantEvent = ClientParticipantEvent;
export type ConnectionQuality = ClientConnectionQuality;
// eslint-disable-next-line @typescript-eslint/no-namespace
export declare namespace Track {
  type Source = ClientTrack.Source;
  type Kind = ClientTrack.Kind;
}

/** A remote track as the engine plays it. */
export type MediaRemoteTrack = Pick<RemoteTrack, 'attach' | 'detach' | 'mediaStreamTrack' | 'kind' | 'source'>;

/** A track publication of a participant, as the engine reads it. */
export interface MediaPublication extends Pick<TrackPublication, 'kind' | 'source' | 'trackSid'> {
  readonly track?: MediaRemoteTrack | MediaLocalAudioTrack | undefined;
}

/** A remote publication: its track, once subscribed, is a remote one. */
export interface MediaRemotePublication extends Pick<RemoteTrackPublication, 'kind' | 'source' | 'trackSid'> {
  readonly track?: MediaRemoteTrack | undefined;
}

/** A participant's publication of one source, local or remote, as the screen share reads it. */
export interface MediaSourcePublication extends Pick<TrackPublication, 'kind' | 'source' | 'trackSid'> {
  readonly track?: MediaRemoteTrack | undefined;
  readonly videoTrack?: MediaRemoteTrack | undefined;
  readonly audioTrack?: MediaRemoteTrack | undefined;
}

/** Listeners of a participant's events. */
export interface MediaParticipantEvents {
  on<E extends keyof ParticipantEventCallbacks>(event: E, listener: ParticipantEventCallbacks[E]): unknown;
  off<E extends keyof ParticipantEventCallbacks>(event: E, listener: ParticipantEventCallbacks[E]): unknown;
}

export interface MediaParticipant
  extends Pick<Participant, 'identity' | 'name' | 'isMicrophoneEnabled' | 'isSpeaking' | 'connectionQuality' | 'isScreenShareEnabled'>,
    MediaParticipantEvents {
  readonly audioTrackPublications: ReadonlyMap<string, MediaPublication>;
  getTrackPublication(source: Track.Source): MediaSourcePublication | undefined;
}

export interface MediaRemoteParticipant extends MediaParticipant, Pick<RemoteParticipant, 'setVolume'> {
  readonly audioTrackPublications: ReadonlyMap<string, MediaRemotePublication>;
}

/** The captured microphone as the engine holds it. */
export interface MediaLocalAudioTrack extends Pick<LocalAudioTrack, 'mediaStreamTrack' | 'stop'> {
  /** Sends another media track in the same publication; true: the caller owns and stops it. */
  replaceTrack(track: MediaStreamTrack, userProvidedTrack?: boolean): Promise<unknown>;
}

/** What publishing gives back: the published track. */
export interface MediaLocalPublication {
  readonly audioTrack?: MediaLocalAudioTrack | undefined;
  readonly track?: MediaLocalAudioTrack | undefined;
}

export interface MediaLocalParticipant extends MediaParticipant, Pick<LocalParticipant, 'unpublishTrack' | 'setMicrophoneEnabled'> {
  publishTrack(track: MediaStreamTrack, options?: TrackPublishOptions): Promise<MediaLocalPublication>;
  /** Captures the screen (the page's display-capture request) and publishes it; false unpublishes and stops it. */
  setScreenShareEnabled(enabled: boolean, options?: ScreenShareCaptureOptions, publishOptions?: TrackPublishOptions): Promise<unknown>;
}

/** The room of a voice session. */
export interface MediaRoom extends Pick<Room, 'connect' | 'disconnect' | 'startAudio' | 'canPlaybackAudio' | 'switchActiveDevice'> {
  readonly localParticipant: MediaLocalParticipant;
  readonly remoteParticipants: ReadonlyMap<string, MediaRemoteParticipant>;
  on<E extends keyof RoomEventCallbacks>(event: E, listener: RoomEventCallbacks[E]): unknown;
  off<E extends keyof RoomEventCallbacks>(event: E, listener: RoomEventCallbacks[E]): unknown;
}

/** The client's constructors, replaceable as one (tests and the e2e build hand in fakes). */
export interface MediaClient {
  /** Loads what rooms are made of; a join awaits it before `createRoom`. */
  prepare?(): Promise<void>;
  createRoom(): MediaRoom;
  createLocalAudioTrack(options: AudioCaptureOptions): Promise<MediaLocalAudioTrack>;
}

/**
 * Remote audio is mixed through Web Audio, so a volume above 1.0 takes effect;
 * dynacast pauses layers nobody watches. Signalling takes the two-connection
 * path every media server answers: the single-connection path is tried first
 * otherwise, and where a server lacks it the browser logs the refused address,
 * token and all, on every join.
 */
export const roomOptions = { dynacast: true, webAudioMix: true, singlePeerConnection: false } as const;

/**
 * The room as the voice store keeps it: the store is typed with the client's own
 * class, and the rooms handed to it are always ones this adapter made.
 */
export function asClientRoom(room: MediaRoom): Room {
  return room as unknown as Room;
}

/** A track as the voice store keeps it, for the same reason. */
export function asClientTrack<K extends 'videoTrack' | 'audioTrack'>(track: MediaRemoteTrack | undefined): ScreenShareInfo[K] {
  return (track ?? null) as unknown as ScreenShareInfo[K];
}

/** And back: the tracks in the store are ones this adapter handed it. */
export function asMediaTrack(track: ScreenShareInfo['videoTrack'] | ScreenShareInfo['audioTrack']): MediaRemoteTrack | null {
  return track as unknown as MediaRemoteTrack | null;
}

// The client's classes must fit the shapes the engine and the fakes use; the
// compiler checks each pair's constraint here.
type Fits<Actual extends Expected, Expected> = Actual extends Expected ? true : never;
type _ClientTypesFit = [
  Fits<Room, MediaRoom>,
  Fits<RemoteParticipant, MediaRemoteParticipant>,
  Fits<LocalParticipant, MediaParticipant>,
  Fits<LocalAudioTrack, MediaLocalAudioTrack>,
  Fits<RemoteTrack, MediaRemoteTrack>,
  Fits<LocalParticipant, MediaLocalParticipant>,
];
