// The media server of voice rooms: the signalling socket at /rtc (the token of
// the voice join route, checked first), rooms bounded in number and size, and
// the validate endpoint the client asks when a socket fails. The service's
// voice rooms lead: a media session whose user the service no longer lists in
// that room ends, and a user whose media session ended without a leave, or who
// joined and never opened one, is taken out of the service's room once the
// session timeout passed. The client's newer
// single-connection path at /rtc/v1 is answered "not found", which makes the
// client use the two-connection path this server speaks.
import type { IncomingMessage, ServerResponse } from 'node:http';
import type { Duplex } from 'node:stream';
import {
  ClientConfiguration,
  ClientConfigSetting,
  DisconnectReason,
  JoinResponse,
  LeaveRequest,
  LeaveRequest_Action,
  Room,
  ServerInfo,
  ServerInfo_Edition,
  SignalResponse,
} from '@livekit/protocol';
import WebSocket from 'ws';
import type { WebSocketServer } from 'ws';
import type { ServiceCore } from '../core.js';
import type { State } from '../records/state.js';
import { splitUrl } from '../http.js';
import { removeFromRoom } from '../routes/voice.js';
import { voiceGrants, type MediaSource } from '../routes/voiceGrants.js';
import { socialOf } from '../records/socialState.js';
import { maxMediaRooms, maxParticipantsPerRoom } from './limits.js';
import { MediaParticipant } from './mediaParticipant.js';
import { MediaRoom } from './mediaRoom.js';
import { verifyMediaToken } from './mediaToken.js';

const mediaPath = '/rtc';
const pingIntervalSeconds = 5;
const pingTimeoutSeconds = 20;
const serverVersion = '1.9.0';
/** The signalling protocol version this server speaks. */
const protocolVersion = 16;

const WebSocketServerClass = (WebSocket as unknown as { Server: new (options: WebSocket.ServerOptions) => WebSocketServer }).Server;

type Admission =
  | { ok: true; identity: string; name: string; room: string; sources: MediaSource[] }
  | { ok: false; status: number; message: string };

/** Reasons the server itself ends a session for: the user is not lost, so the service keeps its listing. */
const endedByServer = new Set([DisconnectReason.PARTICIPANT_REMOVED, DisconnectReason.DUPLICATE_IDENTITY, DisconnectReason.SERVER_SHUTDOWN]);

export class MediaServer {
  readonly rooms = new Map<string, MediaRoom>();
  private readonly sockets = new WebSocketServerClass({ noServer: true, maxPayload: 1 << 20 });
  /** How long a session that ended without a leave may come back before the service drops the user. */
  lostSessionGraceMs = pingTimeoutSeconds * 1000;
  private readonly lostSessions = new Map<string, ReturnType<typeof setTimeout>>();
  /** The service's listings at the last reconcile, and the state they belong to: a listing not among them is a new join. */
  private seenListings = new Set<string>();
  private seenState: State | null = null;

  constructor(private readonly core: ServiceCore) {
    this.takeListingsAsSeen();
  }

  /**
   * The service's current listings, its seeded occupants after a start or a
   * reset, are known from now on; each is a join that has yet to connect, with
   * the same grace as any other, so a seeded occupant who never opens a media
   * session does not hold a place for ever.
   */
  takeListingsAsSeen(): void {
    this.seenState = this.core.state;
    this.seenListings = this.listings();
    for (const key of this.seenListings) {
      const [roomName = '', identity = ''] = key.split('\n');
      if (!this.rooms.get(roomName)?.participants.has(identity)) this.startGrace(roomName, identity);
    }
  }

  private listings(): Set<string> {
    const listings = new Set<string>();
    for (const [roomName, identities] of socialOf(this.core.state).voiceRooms) for (const identity of identities) listings.add(`${roomName}\n${identity}`);
    return listings;
  }

  /** Answers the validate endpoint; false for every other path. */
  handleHttp(req: IncomingMessage, res: ServerResponse, path: string): boolean {
    if (path !== `${mediaPath}/validate` && path !== `${mediaPath}/v1/validate`) return false;
    const reply = (status: number, text: string) => {
      res.writeHead(status, { 'content-type': 'text/plain; charset=utf-8' });
      res.end(text);
    };
    if (path === `${mediaPath}/v1/validate`) {
      reply(404, 'This media server speaks the two-connection signalling path only.');
      return true;
    }
    const admission = this.admit(splitUrl(req).query);
    reply(admission.ok ? 200 : admission.status, admission.ok ? 'success' : admission.message);
    return true;
  }

  /** Takes the signalling socket; false for every other path. */
  handleUpgrade(req: IncomingMessage, socket: Duplex, head: Buffer): boolean {
    const { path, query } = splitUrl(req);
    if (path === `${mediaPath}/v1`) {
      socket.end('HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n');
      return true;
    }
    if (path !== mediaPath) return false;
    const admission = this.admit(query);
    if (!admission.ok) {
      const body = Buffer.from(admission.message);
      socket.end(`HTTP/1.1 ${admission.status} Refused\r\nContent-Type: text/plain\r\nContent-Length: ${body.length}\r\nConnection: close\r\n\r\n${admission.message}`);
      return true;
    }
    this.sockets.handleUpgrade(req, socket, head, (ws) => {
      // A frame the socket cannot read (too large, unmasked) ends this connection only.
      ws.on('error', (error) => {
        console.warn('[media] signalling socket failed:', error.message);
        ws.terminate();
      });
      if (query.get('reconnect') === '1') {
        // Resuming a session is not supported: the client rejoins from scratch.
        const leave = new LeaveRequest({ reason: DisconnectReason.STATE_MISMATCH, action: LeaveRequest_Action.RECONNECT, canReconnect: true });
        ws.send(new SignalResponse({ message: { case: 'leave', value: leave } }).toBinary());
        ws.close(1000);
        return;
      }
      this.join(ws, admission);
    });
    return true;
  }

  /** Token, room membership and limits, checked before the socket opens. */
  private admit(query: URLSearchParams): Admission {
    const token = query.get('access_token');
    if (!token) return { ok: false, status: 401, message: 'An access token is required.' };
    const check = verifyMediaToken(token, this.core.settings.mediaSecret, Math.floor(this.core.clock.nowMs() / 1000));
    if (!check.ok) {
      const messages = { malformed: 'The access token is malformed.', signature: 'The access token is not valid.', expired: 'The access token has expired.' };
      return { ok: false, status: 401, message: messages[check.reason] };
    }
    const { sub: identity, name, room } = check.claims;
    if (!(socialOf(this.core.state).voiceRooms.get(room) ?? []).includes(identity)) {
      return { ok: false, status: 403, message: 'You are not in this voice room; join it first.' };
    }
    const existing = this.rooms.get(room);
    if (!existing && this.rooms.size >= maxMediaRooms) return { ok: false, status: 403, message: 'Too many voice rooms are open.' };
    if (existing && !existing.participants.has(identity) && existing.participants.size >= maxParticipantsPerRoom) {
      return { ok: false, status: 403, message: 'This voice room is full.' };
    }
    return { ok: true, identity, name, room, sources: check.claims.canPublishSources };
  }

  private join(ws: WebSocket, admission: Extract<Admission, { ok: true }>): void {
    const { identity, name, room: roomName } = admission;
    let room = this.rooms.get(roomName);
    if (!room) {
      room = new MediaRoom(
        roomName,
        maxParticipantsPerRoom,
        (empty) => {
          if (this.rooms.get(empty.name) === empty) this.rooms.delete(empty.name);
        },
        (gone, reason) => this.sessionEnded(roomName, gone.identity, reason),
      );
      this.rooms.set(roomName, room);
    }
    this.cancelLostSession(roomName, identity);
    // The token's grants, narrowed by what the service says now.
    const current = voiceGrants(this.core.state, roomName, identity);
    const participant = new MediaParticipant(identity, name, ws, room, pingTimeoutSeconds, admission.sources, current);
    room.add(participant);
    participant.send({
      case: 'join',
      value: new JoinResponse({
        room: new Room({
          sid: room.sid,
          name: room.name,
          maxParticipants: room.maxParticipants,
          creationTime: room.createdAt,
          numParticipants: room.participants.size,
        }),
        participant: participant.info(true),
        otherParticipants: room.others(participant).map((other) => other.info()),
        serverVersion,
        serverInfo: new ServerInfo({ edition: ServerInfo_Edition.Standard, version: serverVersion, protocol: protocolVersion }),
        subscriberPrimary: false,
        pingInterval: pingIntervalSeconds,
        pingTimeout: pingTimeoutSeconds,
        clientConfiguration: new ClientConfiguration({ resumeConnection: ClientConfigSetting.DISABLED }),
      }),
    });
    room.subscribeNewcomer(participant);
  }

  /**
   * Brings the media sessions in line with the service's rooms and grants:
   * called after every request, since any of them may have removed someone
   * (a leave, a move, a kick, a ban, a deleted channel) or changed what they may send.
   */
  reconcile(): void {
    this.awaitNewSessions();
    const listed = socialOf(this.core.state).voiceRooms;
    for (const room of [...this.rooms.values()]) {
      const members = listed.get(room.name) ?? [];
      for (const participant of [...room.participants.values()]) {
        if (!members.includes(participant.identity)) {
          room.left(participant, DisconnectReason.PARTICIPANT_REMOVED);
          continue;
        }
        participant.regrant(voiceGrants(this.core.state, room.name, participant.identity));
      }
    }
  }

  /**
   * A user the service newly lists in a room (a join, a move) has the same grace
   * to open a media session as a lost session has to come back: a tab closed or
   * a network lost between the join answer and the connection would otherwise
   * leave the user listed, and holding a place, for ever.
   */
  private awaitNewSessions(): void {
    if (this.core.state !== this.seenState) return this.takeListingsAsSeen();
    const listings = this.listings();
    for (const key of listings) {
      if (this.seenListings.has(key)) continue;
      const [roomName = '', identity = ''] = key.split('\n');
      if (!this.rooms.get(roomName)?.participants.has(identity)) this.startGrace(roomName, identity);
    }
    this.seenListings = listings;
  }

  private sessionEnded(roomName: string, identity: string, reason: DisconnectReason): void {
    if (endedByServer.has(reason)) return;
    this.startGrace(roomName, identity);
  }

  /** Takes the user out of the service's room unless a media session of theirs is there when the grace ends. */
  private startGrace(roomName: string, identity: string): void {
    this.cancelLostSession(roomName, identity);
    const key = `${roomName}\n${identity}`;
    const state = this.core.state;
    const timer = setTimeout(() => {
      this.lostSessions.delete(key);
      // A reset since then started from fresh state, which this session never belonged to.
      if (this.core.state !== state || this.rooms.get(roomName)?.participants.has(identity)) return;
      removeFromRoom({ core: this.core }, roomName, identity);
    }, this.lostSessionGraceMs);
    timer.unref?.();
    this.lostSessions.set(key, timer);
  }

  private cancelLostSession(roomName: string, identity: string): void {
    const key = `${roomName}\n${identity}`;
    clearTimeout(this.lostSessions.get(key));
    this.lostSessions.delete(key);
  }

  close(): void {
    for (const timer of this.lostSessions.values()) clearTimeout(timer);
    this.lostSessions.clear();
    for (const room of [...this.rooms.values()]) room.close();
    this.rooms.clear();
    this.sockets.close();
  }
}
