// One participant's connection to the media server: its signalling socket, the
// publisher connection it sends on and the subscriber connection the server
// forwards everyone else's tracks on. Signalling requests are handled one after
// the other, in the order they came.
import { randomBytes } from 'node:crypto';
import {
  ConnectionQuality,
  ParticipantUpdate,
  ConnectionQualityInfo,
  DisconnectReason,
  LeaveRequest,
  LeaveRequest_Action,
  ParticipantInfo,
  ParticipantInfo_State,
  ParticipantPermission,
  Pong,
  RequestResponse,
  RequestResponse_Reason,
  SessionDescription,
  SignalRequest,
  SignalResponse,
  SignalTarget,
  TrackInfo,
  TrackPublishedResponse,
  TrackSource,
  TrackType,
  TrickleRequest,
} from '@livekit/protocol';
import type { AddTrackRequest } from '@livekit/protocol';
import type WebSocket from 'ws';
import { MediaStream, MediaStreamTrack } from 'werift';
import type { RTCPeerConnection, RTCRtpSender, RTCRtpTransceiver } from 'werift';
import { audioLevelUri, createPeer, isLoopbackCandidate, loopbackOnly } from './peers.js';
import { sendingTrackIds } from './sdpTracks.js';
import { startsVp8Keyframe } from './vp8.js';
import type { MediaSource, VoiceGrants } from '../routes/voiceGrants.js';

const maxTracksPerParticipant = 4;

/** A track a participant sends, and the subscribers its packets go to. */
export interface PublishedTrack {
  info: TrackInfo;
  cid: string;
  /** Set once the media arrives on the publisher connection. */
  source?: { track: MediaStreamTrack; transceiver: RTCRtpTransceiver; mid: string };
  /** Loudness of the last packet, in -dBov (0 loudest, 127 silence), and when it was last loud. */
  level: number;
  loudAt: number;
  sinks: Set<MediaStreamTrack>;
  /** Stops the forwarding of this track's packets. */
  unsubscribe?: () => void;
  /** The SSRC of the forwarded stream, from its packets: a simulcast layer's track knows only its rid. */
  ssrc?: number;
  /** Subscribers of a video track whose decoders have had no key frame yet; the publisher is asked for one until each has. */
  awaitingKeyframe: Map<MediaStreamTrack, RTCRtpSender>;
  keyframeTimer?: ReturnType<typeof setInterval>;
  /** RTP sequence numbers seen since the last quality report: the highest and how many arrived. */
  received: { first: number | null; last: number; count: number };
}

const sourceNames: Partial<Record<TrackSource, MediaSource>> = {
  [TrackSource.MICROPHONE]: 'microphone',
  [TrackSource.SCREEN_SHARE]: 'screen_share',
  [TrackSource.SCREEN_SHARE_AUDIO]: 'screen_share_audio',
};
const sourceValues: Record<MediaSource, TrackSource> = {
  microphone: TrackSource.MICROPHONE,
  screen_share: TrackSource.SCREEN_SHARE,
  screen_share_audio: TrackSource.SCREEN_SHARE_AUDIO,
};

/** Quality from what the server sees of a participant: the round trip it reports and the packets lost on the way in. */
function qualityOf(rttMs: number, lossRatio: number): ConnectionQuality {
  if (rttMs < 150 && lossRatio < 0.02) return ConnectionQuality.EXCELLENT;
  if (rttMs < 400 && lossRatio < 0.1) return ConnectionQuality.GOOD;
  return ConnectionQuality.POOR;
}

/** What the participant needs from its room. */
export interface ParticipantRoom {
  readonly sid: string;
  published(participant: MediaParticipant, track: PublishedTrack): void;
  mediaArrived(participant: MediaParticipant, track: PublishedTrack): void;
  unpublished(participant: MediaParticipant, track: PublishedTrack): void;
  changed(participant: MediaParticipant): void;
  left(participant: MediaParticipant, reason: DisconnectReason): void;
}

/** How often the publisher is asked again for a key frame that a subscriber still waits for. */
const keyframeRetryMs = 500;

/** A packet at or above this loudness counts as speech (in -dBov). */
const speechLevel = 50;

export function newSid(prefix: string): string {
  return `${prefix}_${randomBytes(9).toString('base64url')}`;
}

export class MediaParticipant {
  readonly sid = newSid('PA');
  readonly joinedAt = BigInt(Math.floor(Date.now() / 1000));
  readonly tracks = new Map<string, PublishedTrack>();
  private readonly publisher: RTCPeerConnection = createPeer();
  private readonly subscriber: RTCPeerConnection = createPeer();
  /** Forwarded tracks, by track sid. */
  private readonly forwarded = new Map<string, { sink: MediaStreamTrack; sender: RTCRtpSender; from: PublishedTrack }>();
  private version = 1;
  private queue: Promise<void> = Promise.resolve();
  private offerId = 0;
  private offering = false;
  private offerAgain = false;
  private lastSeen = Date.now();
  private watchdog: ReturnType<typeof setInterval>;
  /** The round trip the client last reported in its pings. */
  private rttMs = 0;
  /** What the participant may send now: the token's grants narrowed by the service's current state. */
  grants: VoiceGrants;
  closed = false;

  constructor(
    readonly identity: string,
    readonly name: string,
    private readonly socket: WebSocket,
    private readonly room: ParticipantRoom,
    private readonly pingTimeoutSeconds: number,
    private readonly tokenSources: MediaSource[],
    current: VoiceGrants,
  ) {
    this.grants = this.narrowed(current);
    for (const [peer, target] of [
      [this.publisher, SignalTarget.PUBLISHER],
      [this.subscriber, SignalTarget.SUBSCRIBER],
    ] as const) {
      peer.onIceCandidate.subscribe((candidate) => {
        if (!candidate || !isLoopbackCandidate(candidate.candidate)) return;
        this.send({ case: 'trickle', value: new TrickleRequest({ candidateInit: JSON.stringify(candidate.toJSON()), target }) });
      });
    }
    this.publisher.onTrack.subscribe((track) => this.trackArrived(track));
    socket.on('message', (data: WebSocket.Data) => {
      this.lastSeen = Date.now();
      if (typeof data === 'string') return this.refuse('Text frames are not supported; send binary signal requests.');
      let request: SignalRequest;
      try {
        request = SignalRequest.fromBinary(new Uint8Array(Buffer.isBuffer(data) ? data : Buffer.from(data as ArrayBuffer)));
      } catch {
        return this.refuse('The signal request could not be read.');
      }
      this.queue = this.queue.then(() => this.handle(request)).catch((error: unknown) => {
        console.warn('[media] signal request failed:', error);
      });
    });
    // A close without a leave request is a lost session (a closed tab, the network gone).
    socket.on('close', () => this.room.left(this, DisconnectReason.CONNECTION_TIMEOUT));
    this.watchdog = setInterval(() => {
      if (Date.now() - this.lastSeen > this.pingTimeoutSeconds * 1000) this.room.left(this, DisconnectReason.CONNECTION_TIMEOUT);
    }, 1000);
  }

  /** The participant as others see it; `own` for itself, whose client reconciles its tracks' mute state with what it is told. */
  info(own = false): ParticipantInfo {
    return new ParticipantInfo({
      sid: this.sid,
      identity: this.identity,
      name: this.name,
      state: this.closed ? ParticipantInfo_State.DISCONNECTED : ParticipantInfo_State.ACTIVE,
      tracks: [...this.tracks.values()].map((track) => (own ? track.info : this.shownInfo(track))),
      joinedAt: this.joinedAt,
      joinedAtMs: this.joinedAt * 1000n,
      version: this.version,
      permission: new ParticipantPermission({
        canSubscribe: true,
        canPublish: this.grants.sources.length > 0,
        canPublishSources: this.grants.sources.map((source) => sourceValues[source]),
        canPublishData: false,
      }),
      isPublisher: this.tracks.size > 0,
    });
  }

  /** Takes the service's current grants; the participant and the others hear of a change. */
  regrant(current: VoiceGrants): void {
    const next = this.narrowed(current);
    const same = next.sources.length === this.grants.sources.length && next.sources.every((source) => this.grants.sources.includes(source));
    if (same && next.serverMuted === this.grants.serverMuted) return;
    this.grants = next;
    this.touch();
    this.send({ case: 'update', value: new ParticipantUpdate({ participants: [this.info(true)] }) });
  }

  private narrowed(current: VoiceGrants): VoiceGrants {
    return { sources: this.tokenSources.filter((source) => current.sources.includes(source)), serverMuted: current.serverMuted };
  }

  /** Whether the others get this track's packets: a granted source, and no microphone under a server mute. */
  heard(track: PublishedTrack): boolean {
    const source = sourceNames[track.info.source];
    if (!source || !this.grants.sources.includes(source)) return false;
    return !(source === 'microphone' && this.grants.serverMuted);
  }

  /** A track as the others see it: muted while it is not heard. */
  private shownInfo(track: PublishedTrack): TrackInfo {
    if (this.heard(track) || track.info.muted) return track.info;
    const shown = track.info.clone();
    shown.muted = true;
    return shown;
  }

  /** How the connection looks from here, since the last report. */
  quality(now: number): ConnectionQualityInfo {
    let expected = 0;
    let arrived = 0;
    for (const track of this.tracks.values()) {
      const { first, last, count } = track.received;
      if (first === null) continue;
      expected += ((last - first + 65536) % 65536) + 1;
      arrived += count;
      track.received = { first: null, last: 0, count: 0 };
    }
    const loss = expected > 0 ? Math.max(0, expected - arrived) / expected : 0;
    const silent = now - this.lastSeen > 10_000;
    const quality = silent ? ConnectionQuality.LOST : qualityOf(this.rttMs, loss);
    const score = silent ? 0 : Math.max(1, Math.round(5 - loss * 20 - this.rttMs / 200));
    return new ConnectionQualityInfo({ participantSid: this.sid, quality, score });
  }

  send(message: SignalResponse['message']): void {
    if (this.socket.readyState !== this.socket.OPEN) return;
    this.socket.send(new SignalResponse({ message }).toBinary());
  }

  /** The loudest recent level of the microphone, or null when it is silent or muted. */
  speaking(now: number): number | null {
    for (const track of this.tracks.values()) {
      if (track.info.type !== TrackType.AUDIO || track.info.muted || !track.source || !this.heard(track)) continue;
      if (now - track.loudAt < 600) return Math.pow(10, -track.level / 20);
    }
    return null;
  }

  private refuse(message: string, requestId = 0): void {
    this.send({ case: 'requestResponse', value: new RequestResponse({ requestId, reason: RequestResponse_Reason.UNSUPPORTED_TYPE, message }) });
  }

  private async handle(request: SignalRequest): Promise<void> {
    if (this.closed) return;
    const message = request.message;
    switch (message.case) {
      case 'offer':
        return this.answerPublisher(message.value);
      case 'answer':
        return this.subscriberAnswered(message.value);
      case 'trickle': {
        const peer = message.value.target === SignalTarget.SUBSCRIBER ? this.subscriber : this.publisher;
        if (message.value.final || !message.value.candidateInit) return;
        const candidate = JSON.parse(message.value.candidateInit) as { candidate?: string };
        if (!candidate.candidate) return;
        await peer.addIceCandidate(candidate);
        return;
      }
      case 'addTrack':
        return this.addTrack(message.value);
      case 'mute': {
        const track = this.tracks.get(message.value.sid);
        if (!track || track.info.muted === message.value.muted) return;
        track.info.muted = message.value.muted;
        this.touch();
        return;
      }
      case 'leave':
        this.room.left(this, DisconnectReason.CLIENT_INITIATED);
        return;
      case 'ping':
        this.send({ case: 'pong', value: BigInt(Date.now()) });
        return;
      case 'pingReq':
        if (message.value.rtt > 0n) this.rttMs = Number(message.value.rtt);
        this.send({ case: 'pongResp', value: new Pong({ lastPingTimestamp: message.value.timestamp, timestamp: BigInt(Date.now()) }) });
        return;
      // Everyone is subscribed to everything at full quality: these change nothing.
      case 'subscription':
      case 'trackSetting':
      case 'updateLayers':
      case 'subscriptionPermission':
      case 'syncState':
      case 'updateAudioTrack':
      case 'updateVideoTrack':
        return;
      case 'updateMetadata':
        return this.refuse('Changing metadata is not supported by the local media server.', message.value.requestId);
      case undefined:
        return;
      default:
        return this.refuse(`"${message.case}" is not supported by the local media server.`);
    }
  }

  private addTrack(request: AddTrackRequest): void {
    const kinds: TrackSource[] = [TrackSource.MICROPHONE, TrackSource.SCREEN_SHARE, TrackSource.SCREEN_SHARE_AUDIO];
    const audio = request.type === TrackType.AUDIO;
    const fits = audio ? request.source !== TrackSource.SCREEN_SHARE : request.type === TrackType.VIDEO && request.source === TrackSource.SCREEN_SHARE;
    if (!kinds.includes(request.source) || !fits) {
      return this.refuse('Only a microphone, a screen share and its audio can be published on the local media server.');
    }
    const source = sourceNames[request.source];
    if (!source || !this.grants.sources.includes(source)) {
      this.send({
        case: 'requestResponse',
        value: new RequestResponse({ reason: RequestResponse_Reason.NOT_ALLOWED, message: 'You may not publish this source in this room.' }),
      });
      return;
    }
    if (this.tracks.size >= maxTracksPerParticipant) {
      this.send({
        case: 'requestResponse',
        value: new RequestResponse({ reason: RequestResponse_Reason.LIMIT_EXCEEDED, message: `At most ${maxTracksPerParticipant} tracks per participant.` }),
      });
      return;
    }
    const info = new TrackInfo({
      sid: newSid('TR'),
      type: request.type,
      name: request.name,
      source: request.source,
      muted: request.muted,
      width: request.width,
      height: request.height,
      simulcast: false,
      disableDtx: request.disableDtx,
      stereo: request.stereo,
      disableRed: true,
      mimeType: audio ? 'audio/opus' : 'video/VP8',
      stream: request.stream,
    });
    const track: PublishedTrack = {
      info,
      cid: request.cid,
      level: 127,
      loudAt: 0,
      sinks: new Set(),
      awaitingKeyframe: new Map(),
      received: { first: null, last: 0, count: 0 },
    };
    this.tracks.set(info.sid, track);
    this.send({ case: 'trackPublished', value: new TrackPublishedResponse({ cid: request.cid, track: info }) });
    this.room.published(this, track);
    this.touch();
  }

  private async answerPublisher(offer: SessionDescription): Promise<void> {
    await this.publisher.setRemoteDescription({ type: 'offer', sdp: offer.sdp });
    const answer = await this.publisher.createAnswer();
    await this.publisher.setLocalDescription(answer);
    this.send({ case: 'answer', value: new SessionDescription({ type: 'answer', sdp: loopbackOnly(this.publisher.localDescription?.sdp ?? answer.sdp), id: offer.id }) });
    // A track whose section stopped sending has been unpublished.
    const sending = sendingTrackIds(offer.sdp);
    for (const track of [...this.tracks.values()]) {
      if (track.source && sending.get(track.source.mid) !== track.cid) this.unpublish(track);
    }
  }

  private trackArrived(incoming: MediaStreamTrack): void {
    const transceiver = this.publisher.getTransceivers().find((candidate) => candidate.receiver.track === incoming || candidate.receiver.tracks.includes(incoming));
    const mid = transceiver?.mid;
    const sdp = this.publisher.remoteDescription?.sdp ?? '';
    const cid = mid ? sendingTrackIds(sdp).get(mid) : undefined;
    // A simulcast publication brings one track per layer: the first to arrive is forwarded.
    if (mid && [...this.tracks.values()].some((candidate) => candidate.source?.mid === mid)) return;
    const track = [...this.tracks.values()].find((candidate) => candidate.cid === cid && !candidate.source);
    if (!track || !transceiver || !mid) {
      console.warn('[media] a track arrived that was not announced; it is not forwarded');
      return;
    }
    track.source = { track: incoming, transceiver, mid };


    const video = track.info.type === TrackType.VIDEO;
    const { unSubscribe } = incoming.onReceiveRtp.subscribe((packet, extensions) => {
      track.ssrc = packet.header.ssrc;
      const seen = track.received;
      seen.first ??= packet.header.sequenceNumber;
      seen.last = packet.header.sequenceNumber;
      seen.count += 1;
      const level = (extensions?.[audioLevelUri] as { level?: number } | undefined)?.level;
      if (level !== undefined) {
        track.level = level;
        if (level <= speechLevel) track.loudAt = Date.now();
      }
      if (track.sinks.size === 0 || !this.heard(track)) return;
      if (video && track.awaitingKeyframe.size > 0 && startsVp8Keyframe(packet.payload)) this.keyframeForwarded(track);
      // The publisher's extension ids mean nothing on the subscriber's connection.
      packet.header.extensions = [];
      const bytes = packet.serialize();
      for (const sink of track.sinks) sink.writeRtp(bytes);
    });
    track.unsubscribe = unSubscribe;
    this.room.mediaArrived(this, track);
  }

  /** Asks the publisher for a key frame of the track, once. */
  requestKeyframe(track: PublishedTrack): void {
    const ssrc = track.source?.track.ssrc ?? track.ssrc;
    if (ssrc !== undefined) void track.source?.transceiver.receiver.sendRtcpPLI(ssrc).catch(() => {});
  }

  /**
   * A subscriber's decoder needs a key frame (its track starts, or it lost the
   * picture): the publisher is asked now and again until one reaches it. A
   * video decoder shows nothing until its first key frame, and an encoder sends
   * one only at its start and when asked.
   */
  awaitKeyframe(track: PublishedTrack, sink: MediaStreamTrack, sender: RTCRtpSender): void {
    if (!track.sinks.has(sink)) return;
    track.awaitingKeyframe.set(sink, sender);
    this.requestKeyframe(track);
    track.keyframeTimer ??= setInterval(() => {
      for (const waiting of [...track.awaitingKeyframe.keys()]) if (!track.sinks.has(waiting)) track.awaitingKeyframe.delete(waiting);
      if (track.awaitingKeyframe.size === 0) return this.stopKeyframeRequests(track);
      this.requestKeyframe(track);
    }, keyframeRetryMs);
  }

  /** A key frame goes out now: it reaches every waiting subscriber whose connection already carries media. */
  private keyframeForwarded(track: PublishedTrack): void {
    for (const [sink, sender] of [...track.awaitingKeyframe]) {
      if (sender.transport?.state === 'connected' && sender.codec) track.awaitingKeyframe.delete(sink);
    }
    if (track.awaitingKeyframe.size === 0) this.stopKeyframeRequests(track);
  }

  private stopKeyframeRequests(track: PublishedTrack): void {
    clearInterval(track.keyframeTimer);
    track.keyframeTimer = undefined;
  }

  /** Starts forwarding another participant's track to this one. */
  subscribe(owner: MediaParticipant, track: PublishedTrack): void {
    if (this.closed || this.forwarded.has(track.info.sid)) return;
    const sink = new MediaStreamTrack({ kind: track.info.type === TrackType.AUDIO ? 'audio' : 'video' });
    const transceiver = this.subscriber.addTransceiver(sink, {
      direction: 'sendonly',
      streams: [new MediaStream({ id: `${owner.sid}|${track.info.sid}` })],
    });
    // The client reads the track sid from the msid.
    (transceiver.sender as { trackId: string }).trackId = track.info.sid;
    sink.id = track.info.sid;
    track.sinks.add(sink);
    this.forwarded.set(track.info.sid, { sink, sender: transceiver.sender, from: track });
    if (track.info.type === TrackType.VIDEO) {
      const sender = transceiver.sender;
      owner.awaitKeyframe(track, sink, sender);
      sender.onPictureLossIndication.subscribe(() => owner.awaitKeyframe(track, sink, sender));
      sender.onReady.subscribe(() => owner.awaitKeyframe(track, sink, sender));
    }
    void this.offerSubscriber();
  }

  unsubscribe(trackSid: string): void {
    const entry = this.forwarded.get(trackSid);
    if (!entry) return;
    this.forwarded.delete(trackSid);
    entry.from.sinks.delete(entry.sink);
    entry.from.awaitingKeyframe.delete(entry.sink);
    entry.sink.stop();
    if (!this.closed) {
      this.subscriber.removeTrack(entry.sender);
      void this.offerSubscriber();
    }
  }

  private unpublish(track: PublishedTrack): void {
    this.stopTrack(track);
    this.tracks.delete(track.info.sid);
    this.room.unpublished(this, track);
    this.touch();
  }

  private stopTrack(track: PublishedTrack): void {
    track.unsubscribe?.();
    this.stopKeyframeRequests(track);
    track.awaitingKeyframe.clear();
    track.sinks.clear();
  }

  /** Offers the subscriber connection again; one offer at a time, the latest state wins. */
  private async offerSubscriber(): Promise<void> {
    if (this.offering) {
      this.offerAgain = true;
      return;
    }
    this.offering = true;
    try {
      const offer = await this.subscriber.createOffer();
      await this.subscriber.setLocalDescription(offer);
      this.offerId += 1;
      this.send({ case: 'offer', value: new SessionDescription({ type: 'offer', sdp: loopbackOnly(this.subscriber.localDescription?.sdp ?? offer.sdp), id: this.offerId }) });
    } catch (error) {
      this.offering = false;
      console.warn('[media] subscriber offer failed:', error);
    }
  }

  private async subscriberAnswered(answer: SessionDescription): Promise<void> {
    if (!this.offering) return;
    await this.subscriber.setRemoteDescription({ type: 'answer', sdp: answer.sdp });
    this.offering = false;
    if (this.offerAgain) {
      this.offerAgain = false;
      await this.offerSubscriber();
    }
  }

  private touch(): void {
    this.version += 1;
    this.room.changed(this);
  }

  /** Ends the session; with a reason, the client is told why first. */
  close(reason?: DisconnectReason): void {
    if (this.closed) return;
    this.closed = true;
    this.version += 1;
    clearInterval(this.watchdog);
    if (reason !== undefined && reason !== DisconnectReason.CLIENT_INITIATED) {
      this.send({ case: 'leave', value: new LeaveRequest({ reason, action: LeaveRequest_Action.DISCONNECT, canReconnect: false }) });
    }
    for (const track of this.tracks.values()) this.stopTrack(track);
    for (const trackSid of [...this.forwarded.keys()]) this.unsubscribe(trackSid);
    void this.publisher.close().catch(() => {});
    void this.subscriber.close().catch(() => {});
    this.socket.close(1000);
  }
}
