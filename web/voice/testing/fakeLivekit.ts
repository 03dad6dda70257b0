// A media client without a media server, for tests of the voice engine. Every
// class implements the adapter's shapes, which the real client's classes must
// fit too, so a renamed or re-typed client API breaks the type check here.
import {
  ConnectionQuality,
  ParticipantEvent,
  RoomEvent,
  Track,
  type AudioCaptureOptions,
  type MediaClient,
  type MediaLocalAudioTrack,
  type MediaLocalParticipant,
  type MediaLocalPublication,
  type MediaParticipantEvents,
  type MediaRemoteParticipant,
  type MediaRemotePublication,
  type MediaRemoteTrack,
  type MediaRoom,
  type RoomEventCallbacks,
  type ScreenShareCaptureOptions,
  type TrackPublishOptions,
} from '../media/livekit';

type Listener = (...args: never[]) => unknown;

/** Listeners by event name; `emit` calls them in order, synchronously. */
class Listeners {
  private readonly byEvent = new Map<string, Listener[]>();

  add(event: string, listener: Listener): void {
    this.byEvent.set(event, [...(this.byEvent.get(event) ?? []), listener]);
  }

  remove(event: string, listener: Listener): void {
    this.byEvent.set(event, (this.byEvent.get(event) ?? []).filter((other) => other !== listener));
  }

  emit(event: string, ...args: unknown[]): void {
    for (const listener of this.byEvent.get(event) ?? []) (listener as (...values: unknown[]) => unknown)(...args);
  }

  count(event: string): number {
    return this.byEvent.get(event)?.length ?? 0;
  }
}

let nextTrackId = 1;

/** An element for a track to play into; a bare stand-in where there is no DOM. */
function newAudioElement(): HTMLMediaElement {
  if (typeof document !== 'undefined') return document.createElement('audio');
  return { autoplay: false } as HTMLMediaElement;
}

/** Enough of a capture track: its id, and whether it was stopped. */
export class FakeMediaStreamTrack {
  readonly id = `track-${nextTrackId++}`;
  readyState: 'live' | 'ended' = 'live';
  enabled = true;

  constructor(
    readonly kind: 'audio' | 'video' = 'audio',
    private readonly settings: MediaTrackSettings = {},
  ) {}

  getSettings(): MediaTrackSettings {
    return this.settings;
  }

  stop(): void {
    this.readyState = 'ended';
  }

  asMediaStreamTrack(): MediaStreamTrack {
    return this as unknown as MediaStreamTrack;
  }
}

export class FakeLocalAudioTrack implements MediaLocalAudioTrack {
  stopped = false;
  mediaStreamTrack: MediaStreamTrack;
  /** Every media track `replaceTrack` was given, in order. */
  readonly replacedWith: MediaStreamTrack[] = [];
  /** The participant whose publication this is: its calls are counted there. */
  owner: FakeLocalParticipant | null = null;
  replaceError: Error | null = null;
  /** Holds the next replacement open until the test settles it. */
  replaceGate: Gate | null = null;

  /** Wraps a fake capture track, or a real one where the page has them (the e2e build). */
  constructor(public media: FakeMediaStreamTrack | MediaStreamTrack = new FakeMediaStreamTrack()) {
    this.mediaStreamTrack = media instanceof FakeMediaStreamTrack ? media.asMediaStreamTrack() : media;
  }

  stop(): void {
    this.stopped = true;
    this.media.stop();
  }

  async replaceTrack(track: MediaStreamTrack): Promise<this> {
    const call = async () => {
      const held = this.replaceGate;
      this.replaceGate = null;
      if (held) await held.promise;
      if (this.replaceError) throw this.replaceError;
      this.replacedWith.push(track);
      this.media = track;
      this.mediaStreamTrack = track;
    };
    await (this.owner ? this.owner.counted(call) : call());
    return this;
  }
}

/** A silent real track where the page has Web Audio (the e2e build), so the engine can monitor it; else a fake one. */
function remoteAudioTrack(): MediaStreamTrack {
  if (typeof AudioContext !== 'undefined' && typeof MediaStream !== 'undefined') {
    const [track] = new AudioContext().createMediaStreamDestination().stream.getAudioTracks();
    if (track) return track;
  }
  return new FakeMediaStreamTrack().asMediaStreamTrack();
}

class FakeRemoteTrack implements MediaRemoteTrack {
  readonly kind = Track.Kind.Audio;
  readonly mediaStreamTrack = remoteAudioTrack();
  /** Elements the track plays into now. */
  readonly attached = new Set<HTMLMediaElement>();

  constructor(readonly source: Track.Source) {}

  attach(): HTMLMediaElement;
  attach(element: HTMLMediaElement): HTMLMediaElement;
  attach(element?: HTMLMediaElement): HTMLMediaElement {
    const target = element ?? newAudioElement();
    this.attached.add(target);
    return target;
  }

  detach(): HTMLMediaElement[];
  detach(element: HTMLMediaElement): HTMLMediaElement;
  detach(element?: HTMLMediaElement): HTMLMediaElement | HTMLMediaElement[] {
    if (element) {
      this.attached.delete(element);
      return element;
    }
    const all = [...this.attached];
    this.attached.clear();
    return all;
  }
}

class FakePublication implements MediaRemotePublication {
  readonly kind = Track.Kind.Audio;
  readonly trackSid: string;
  muted = false;

  constructor(
    readonly source: Track.Source,
    public track: FakeRemoteTrack | undefined = new FakeRemoteTrack(source),
  ) {
    this.trackSid = `sid-${nextTrackId++}`;
  }
}

/** A screen-share track: a fake capture, or a real one where the page has them (the e2e build). */
export class FakeScreenTrack implements MediaRemoteTrack {
  readonly kind: Track.Kind;
  readonly mediaStreamTrack: MediaStreamTrack;
  readonly attached = new Set<HTMLMediaElement>();

  constructor(
    readonly source: Track.Source,
    media: FakeMediaStreamTrack | MediaStreamTrack = new FakeMediaStreamTrack(source === Track.Source.ScreenShare ? 'video' : 'audio'),
  ) {
    this.kind = source === Track.Source.ScreenShare ? Track.Kind.Video : Track.Kind.Audio;
    this.mediaStreamTrack = media instanceof FakeMediaStreamTrack ? media.asMediaStreamTrack() : media;
  }

  attach(): HTMLMediaElement;
  attach(element: HTMLMediaElement): HTMLMediaElement;
  attach(element?: HTMLMediaElement): HTMLMediaElement {
    const target = element ?? (typeof document !== 'undefined' ? document.createElement(this.kind === Track.Kind.Video ? 'video' : 'audio') : newAudioElement());
    if (typeof MediaStream !== 'undefined' && typeof MediaStreamTrack !== 'undefined' && this.mediaStreamTrack instanceof MediaStreamTrack) {
      target.srcObject = new MediaStream([this.mediaStreamTrack]);
    }
    this.attached.add(target);
    return target;
  }

  detach(): HTMLMediaElement[];
  detach(element: HTMLMediaElement): HTMLMediaElement;
  detach(element?: HTMLMediaElement): HTMLMediaElement | HTMLMediaElement[] {
    const elements = element ? [element] : [...this.attached];
    for (const target of elements) {
      if ('srcObject' in target) target.srcObject = null;
      this.attached.delete(target);
    }
    return element ?? elements;
  }

  stop(): void {
    this.mediaStreamTrack.stop();
  }
}

/** A screen-share publication (video or its sound); `track` stays unset until subscribed. */
class FakeSourcePublication {
  readonly trackSid = `sid-${nextTrackId++}`;
  readonly kind: Track.Kind;

  constructor(
    readonly source: Track.Source,
    public track: FakeScreenTrack | undefined,
  ) {
    this.kind = source === Track.Source.ScreenShare ? Track.Kind.Video : Track.Kind.Audio;
  }

  get videoTrack(): FakeScreenTrack | undefined {
    return this.kind === Track.Kind.Video ? this.track : undefined;
  }

  get audioTrack(): FakeScreenTrack | undefined {
    return this.kind === Track.Kind.Audio ? this.track : undefined;
  }
}

abstract class FakeParticipant implements MediaParticipantEvents {
  readonly events = new Listeners();
  /** Screen-share publications by source. */
  readonly sourcePublications = new Map<Track.Source, FakeSourcePublication>();
  abstract readonly audioTrackPublications: Map<string, FakePublication>;
  name: string | undefined;
  isSpeaking = false;
  connectionQuality: ConnectionQuality = ConnectionQuality.Good;

  constructor(
    readonly identity: string,
    name?: string,
  ) {
    this.name = name;
  }

  on: MediaParticipantEvents['on'] = (event, listener) => {
    this.events.add(event, listener as Listener);
    return this;
  };

  off: MediaParticipantEvents['off'] = (event, listener) => {
    this.events.remove(event, listener as Listener);
    return this;
  };

  get isScreenShareEnabled(): boolean {
    return this.sourcePublications.has(Track.Source.ScreenShare);
  }

  getTrackPublication(source: Track.Source): FakeSourcePublication | FakePublication | undefined {
    return this.sourcePublications.get(source) ?? [...this.audioTrackPublications.values()].find((publication) => publication.source === source);
  }

  /** Raises a participant event; the payloads of the events the engine uses. */
  emitSpeaking(speaking: boolean): void {
    this.isSpeaking = speaking;
    this.events.emit(ParticipantEvent.IsSpeakingChanged, speaking);
  }
}

interface RemoteOptions {
  name?: string;
  /** Has a subscribed microphone track; true by default. */
  microphone?: boolean;
  microphoneMuted?: boolean;
  screenShareAudio?: boolean;
}

export class FakeRemoteParticipant extends FakeParticipant implements MediaRemoteParticipant {
  readonly audioTrackPublications = new Map<string, FakePublication>();
  /** The last volume set per source. */
  readonly volumes = new Map<Track.Source | undefined, number>();

  constructor(identity: string, options: RemoteOptions = {}) {
    super(identity, options.name ?? `Name ${identity}`);
    if (options.microphone ?? true) {
      const publication = new FakePublication(Track.Source.Microphone);
      publication.muted = options.microphoneMuted ?? false;
      this.audioTrackPublications.set(publication.trackSid, publication);
    }
    if (options.screenShareAudio) {
      const publication = new FakePublication(Track.Source.ScreenShareAudio);
      this.audioTrackPublications.set(publication.trackSid, publication);
    }
  }

  get isMicrophoneEnabled(): boolean {
    return [...this.audioTrackPublications.values()].some((publication) => publication.source === Track.Source.Microphone && !publication.muted);
  }

  setVolume: MediaRemoteParticipant['setVolume'] = (volume, source) => {
    this.volumes.set(source, volume);
  };

  publication(source: Track.Source): FakePublication | undefined {
    return [...this.audioTrackPublications.values()].find((publication) => publication.source === source);
  }

  /** Elements its microphone plays into. */
  microphoneElements(): HTMLMediaElement[] {
    return [...(this.publication(Track.Source.Microphone)?.track?.attached ?? [])];
  }
}

/** Something a test holds open and settles when it wants. */
export interface Gate<T = void> {
  promise: Promise<T>;
  resolve: (value: T) => void;
  reject: (error: unknown) => void;
}

export function gate<T = void>(): Gate<T> {
  let resolve!: (value: T) => void;
  let reject!: (error: unknown) => void;
  const promise = new Promise<T>((done, fail) => {
    resolve = done;
    reject = fail;
  });
  return { promise, resolve, reject };
}

interface PublishCall {
  track: MediaStreamTrack;
  options: TrackPublishOptions | undefined;
  published: FakeLocalAudioTrack;
}

interface ScreenShareCall {
  enabled: boolean;
  options: ScreenShareCaptureOptions | undefined;
  publishOptions: TrackPublishOptions | undefined;
}

/** What a screen capture gave: its picture, and its sound when the source had one. */
export interface ScreenCapture {
  video: FakeMediaStreamTrack | MediaStreamTrack;
  audio?: FakeMediaStreamTrack | MediaStreamTrack | undefined;
}

/** A capture of the whole screen with no sound, as a fake. */
const fakeScreenCapture = async (): Promise<ScreenCapture> => ({ video: new FakeMediaStreamTrack('video', { displaySurface: 'monitor' }) });

class FakeLocalParticipant extends FakeParticipant implements MediaLocalParticipant {
  /** Every `setScreenShareEnabled` call, in order. */
  readonly screenShareCalls: ScreenShareCall[] = [];
  /** Captures the screen for the next share; the e2e build asks the page's display capture. */
  captureScreen: (options: ScreenShareCaptureOptions | undefined) => Promise<ScreenCapture> = fakeScreenCapture;
  /** The next screen-share start fails with this (the picker closed: a DOMException "AbortError"). */
  screenShareError: Error | null = null;
  /** Holds the next screen-share start open until the test settles it. */
  screenShareGate: Gate | null = null;
  readonly audioTrackPublications = new Map<string, FakePublication>();
  readonly published: PublishCall[] = [];
  readonly unpublished: MediaStreamTrack[] = [];
  /** Every `setMicrophoneEnabled` argument, in order. */
  readonly microphoneEnabledCalls: boolean[] = [];
  microphoneEnabled = false;
  /** Holds the next publish open until the test settles it. */
  publishGate: Gate | null = null;
  publishError: Error | null = null;
  /** Holds the next `setMicrophoneEnabled` open until the test settles it. */
  microphoneEnabledGate: Gate | null = null;
  /** Calls on the publication under way now, and the most there ever were at once. */
  callsInFlight = 0;
  mostCallsInFlight = 0;

  /** Runs one call on the publication, counting how many overlap. */
  async counted<T>(call: () => Promise<T>): Promise<T> {
    this.callsInFlight += 1;
    this.mostCallsInFlight = Math.max(this.mostCallsInFlight, this.callsInFlight);
    try {
      return await call();
    } finally {
      this.callsInFlight -= 1;
    }
  }

  get isMicrophoneEnabled(): boolean {
    return this.microphoneEnabled;
  }

  publishTrack(track: MediaStreamTrack, options?: TrackPublishOptions): Promise<MediaLocalPublication> {
    return this.counted(async () => {
      const held = this.publishGate;
      this.publishGate = null;
      if (held) await held.promise;
      if (this.publishError) throw this.publishError;
      const published = new FakeLocalAudioTrack(track);
      published.owner = this;
      this.published.push({ track, options, published });
      this.microphoneEnabled = true;
      return { audioTrack: published, track: published };
    });
  }

  unpublishTrack: MediaLocalParticipant['unpublishTrack'] = (track, stopOnUnpublish) =>
    this.counted(async () => {
      this.unpublished.push(track as MediaStreamTrack);
      if (stopOnUnpublish && 'stop' in track) track.stop();
      this.microphoneEnabled = false;
      return undefined;
    });

  setScreenShareEnabled = (enabled: boolean, options?: ScreenShareCaptureOptions, publishOptions?: TrackPublishOptions): Promise<undefined> =>
    this.counted(async () => {
      this.screenShareCalls.push({ enabled, options, publishOptions });
      if (!enabled) {
        for (const publication of this.sourcePublications.values()) publication.track?.stop();
        this.sourcePublications.clear();
        return undefined;
      }
      const held = this.screenShareGate;
      this.screenShareGate = null;
      if (held) await held.promise;
      const error = this.screenShareError;
      this.screenShareError = null;
      if (error) throw error;
      const capture = await this.captureScreen(options);
      this.sourcePublications.set(Track.Source.ScreenShare, new FakeSourcePublication(Track.Source.ScreenShare, new FakeScreenTrack(Track.Source.ScreenShare, capture.video)));
      if (capture.audio) {
        const audio = new FakeScreenTrack(Track.Source.ScreenShareAudio, capture.audio);
        this.sourcePublications.set(Track.Source.ScreenShareAudio, new FakeSourcePublication(Track.Source.ScreenShareAudio, audio));
      }
      return undefined;
    });

  setMicrophoneEnabled: MediaLocalParticipant['setMicrophoneEnabled'] = (enabled) =>
    this.counted(async () => {
      const held = this.microphoneEnabledGate;
      this.microphoneEnabledGate = null;
      if (held) await held.promise;
      this.microphoneEnabledCalls.push(enabled);
      this.microphoneEnabled = enabled;
      return undefined;
    });
}

type ConnectScript = 'resolve' | Error | Gate;

export class FakeRoom implements MediaRoom {
  readonly events = new Listeners();
  readonly localParticipant: FakeLocalParticipant;
  readonly remoteParticipants = new Map<string, FakeRemoteParticipant>();
  readonly connectCalls: Array<{ url: string; token: string }> = [];
  connected = false;
  disconnectCalls = 0;
  canPlaybackAudio = true;
  startAudioCalls = 0;
  connectScript: ConnectScript = 'resolve';

  constructor(localIdentity: string, localName: string) {
    this.localParticipant = new FakeLocalParticipant(localIdentity, localName);
  }

  /** Like the client: a refused connection ends the room, and its Disconnected event comes before the rejection. */
  connect: MediaRoom['connect'] = async (url, token) => {
    this.connectCalls.push({ url, token });
    const script = this.connectScript;
    try {
      if (script instanceof Error) throw script;
      if (script !== 'resolve') await script.promise;
      if (this.disconnectCalls > 0) throw new Error('room closed while connecting');
    } catch (error) {
      this.events.emit(RoomEvent.Disconnected);
      throw error;
    }
    this.connected = true;
  };

  /** Like the client: the Disconnected event fires before the returned promise settles. */
  disconnect: MediaRoom['disconnect'] = async () => {
    this.disconnectCalls += 1;
    const wasConnected = this.connected;
    this.connected = false;
    if (wasConnected) this.events.emit(RoomEvent.Disconnected);
  };

  startAudio: MediaRoom['startAudio'] = async () => {
    this.startAudioCalls += 1;
    this.canPlaybackAudio = true;
  };

  /** Every `switchActiveDevice` call, in order. */
  readonly deviceSwitches: Array<{ kind: MediaDeviceKind; deviceId: string }> = [];

  switchActiveDevice: MediaRoom['switchActiveDevice'] = async (kind, deviceId) => {
    this.deviceSwitches.push({ kind, deviceId });
    return true;
  };

  on = <E extends keyof RoomEventCallbacks>(event: E, listener: RoomEventCallbacks[E]): this => {
    this.events.add(event, listener as Listener);
    return this;
  };

  off = <E extends keyof RoomEventCallbacks>(event: E, listener: RoomEventCallbacks[E]): this => {
    this.events.remove(event, listener as Listener);
    return this;
  };

  /** Someone already in the room before the user connects. */
  seedRemote(identity: string, options?: RemoteOptions): FakeRemoteParticipant {
    const participant = new FakeRemoteParticipant(identity, options);
    this.remoteParticipants.set(identity, participant);
    return participant;
  }

  /** Someone connecting while the user is in the room. */
  connectRemote(identity: string, options?: RemoteOptions): FakeRemoteParticipant {
    const participant = this.seedRemote(identity, options);
    this.events.emit(RoomEvent.ParticipantConnected, participant);
    return participant;
  }

  disconnectRemote(identity: string): void {
    const participant = this.remoteParticipants.get(identity);
    if (!participant) return;
    this.remoteParticipants.delete(identity);
    this.events.emit(RoomEvent.ParticipantDisconnected, participant);
  }

  /** The media server ends the session by itself (network loss, the same user joining elsewhere). */
  drop(): void {
    this.connected = false;
    this.events.emit(RoomEvent.Disconnected);
  }

  /** Like the client: each participant's speaking flag follows the list before the event. */
  emitActiveSpeakers(identities: string[]): void {
    const all = [this.localParticipant, ...this.remoteParticipants.values()];
    for (const participant of all) participant.isSpeaking = identities.includes(participant.identity);
    this.events.emit(RoomEvent.ActiveSpeakersChanged, all.filter((participant) => identities.includes(participant.identity)));
  }

  emitConnectionQuality(quality: ConnectionQuality, identity: string): void {
    const participant = identity === this.localParticipant.identity ? this.localParticipant : this.remoteParticipants.get(identity);
    this.events.emit(RoomEvent.ConnectionQualityChanged, quality, participant);
  }

  emitMicrophoneMuted(identity: string, muted: boolean): void {
    const participant = this.remoteParticipants.get(identity);
    const publication = participant?.publication(Track.Source.Microphone);
    if (!participant || !publication) return;
    publication.muted = muted;
    this.events.emit(muted ? RoomEvent.TrackMuted : RoomEvent.TrackUnmuted, publication, participant);
  }

  /**
   * A remote participant starts a screen share: published, and subscribed at
   * once unless `subscribed` is false (then `subscribeRemoteShare` does it).
   */
  startRemoteShare(identity: string, options: { subscribed?: boolean; audio?: boolean; displaySurface?: string } = {}): void {
    const participant = this.remoteParticipants.get(identity);
    if (!participant) return;
    const sources = options.audio ? [Track.Source.ScreenShare, Track.Source.ScreenShareAudio] : [Track.Source.ScreenShare];
    for (const source of sources) {
      const publication = new FakeSourcePublication(source, undefined);
      participant.sourcePublications.set(source, publication);
      this.events.emit(RoomEvent.TrackPublished, publication, participant);
    }
    this.remoteShareSettings.set(identity, options.displaySurface === undefined ? {} : { displaySurface: options.displaySurface });
    if (options.subscribed ?? true) this.subscribeRemoteShare(identity);
  }

  private readonly remoteShareSettings = new Map<string, MediaTrackSettings>();

  subscribeRemoteShare(identity: string): void {
    const participant = this.remoteParticipants.get(identity);
    for (const publication of participant?.sourcePublications.values() ?? []) {
      const kind = publication.kind === Track.Kind.Video ? 'video' : 'audio';
      publication.track = new FakeScreenTrack(publication.source, new FakeMediaStreamTrack(kind, this.remoteShareSettings.get(identity)));
      this.events.emit(RoomEvent.TrackSubscribed, publication.track, publication, participant);
    }
  }

  stopRemoteShare(identity: string): void {
    const participant = this.remoteParticipants.get(identity);
    if (!participant) return;
    for (const publication of [...participant.sourcePublications.values()]) {
      participant.sourcePublications.delete(publication.source);
      if (publication.track) this.events.emit(RoomEvent.TrackUnsubscribed, publication.track, publication, participant);
      this.events.emit(RoomEvent.TrackUnpublished, publication, participant);
    }
  }

  emitAudioPlayback(playing: boolean): void {
    this.canPlaybackAudio = playing;
    this.events.emit(RoomEvent.AudioPlaybackStatusChanged, playing);
  }

  listenerCount(event: RoomEvent): number {
    return this.events.count(event);
  }
}

type CaptureScript = 'resolve' | Error | Gate;

/** The client's constructors, recording what the engine made. */
export class FakeMediaClient implements MediaClient {
  readonly rooms: FakeRoom[] = [];
  readonly captures: FakeLocalAudioTrack[] = [];
  readonly captureOptions: AudioCaptureOptions[] = [];
  /** One entry per coming capture; an empty script captures at once. */
  captureScripts: CaptureScript[] = [];
  /** Applied to every room as it is made (seed remotes, script connect). */
  onRoomCreated: ((room: FakeRoom, index: number) => void) | null = null;

  constructor(
    private readonly localIdentity: string,
    private readonly localName: string,
  ) {}

  createRoom(): FakeRoom {
    const room = new FakeRoom(this.localIdentity, this.localName);
    this.onRoomCreated?.(room, this.rooms.length);
    this.rooms.push(room);
    return room;
  }

  async createLocalAudioTrack(options: AudioCaptureOptions): Promise<FakeLocalAudioTrack> {
    this.captureOptions.push(options);
    const script = this.captureScripts.shift() ?? 'resolve';
    if (script instanceof Error) throw script;
    if (script !== 'resolve') await script.promise;
    const track = new FakeLocalAudioTrack();
    this.captures.push(track);
    return track;
  }

  connectedRooms(): FakeRoom[] {
    return this.rooms.filter((room) => room.connected);
  }

  /** The room the engine made last. */
  get room(): FakeRoom {
    const room = this.rooms.at(-1);
    if (!room) throw new Error('no room was made');
    return room;
  }
}
