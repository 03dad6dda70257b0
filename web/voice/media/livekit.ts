// The one module that imports the media-server client. The engine works on the
// narrow shapes below, which the client's own classes must satisfy (checked at
// the end of this file), and which the fake rooms of the tests implement: a
// renamed or re-typed client API fails the type check on both sides.
import { ConnectionQuality, ParticipantEvent, Room, RoomEvent, Track, createLocalAudioTrack } from 'livekit-client';
import type {
  AudioCaptureOptions,
  LocalAudioTrack,
  LocalParticipant,
  Participant,
  ParticipantEventCallbacks,
  RemoteParticipant,
  RemoteTrack,
  RemoteTrackPublication,
  RoomEventCallbacks,
  ScreenShareCaptureOptions,
  TrackPublication,
  TrackPublishOptions,
} from 'livekit-client';
import type { ScreenShareInfo } from '../../core/stores';

export { ConnectionQuality, ParticipantEvent, RoomEvent, Track };
export type { AudioCaptureOptions, RoomEventCallbacks, ScreenShareCaptureOptions, TrackPublishOptions };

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
  createRoom(): MediaRoom;
  createLocalAudioTrack(options: AudioCaptureOptions): Promise<MediaLocalAudioTrack>;
}

/**
 * Remote audio is mixed through Web Audio, so a volume above 1.0 takes effect;
 * dynacast pauses layers nobody watches.
 */
export const roomOptions = { dynacast: true, webAudioMix: true } as const;

export const livekitClient: MediaClient = {
  createRoom: () => new Room(roomOptions),
  createLocalAudioTrack: (options) => createLocalAudioTrack(options),
};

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

// The client's classes must fit the shapes the engine and the fakes use.
type Fits<Actual extends Expected, Expected> = Actual extends Expected ? true : never;
export const clientTypesFit: [
  Fits<Room, MediaRoom>,
  Fits<RemoteParticipant, MediaRemoteParticipant>,
  Fits<LocalParticipant, MediaParticipant>,
  Fits<LocalAudioTrack, MediaLocalAudioTrack>,
  Fits<RemoteTrack, MediaRemoteTrack>,
  Fits<LocalParticipant, MediaLocalParticipant>,
] = [true, true, true, true, true, true];
