// The media server's signalling, spoken by a plain socket: who gets in, what a
// join tells, participant updates, ping, unsupported requests, a second
// connection of the same identity and leaving. Media itself is covered by the
// browser test (tests/e2e/voiceMedia.test.ts).
import {
  AddTrackRequest,
  DisconnectReason,
  LeaveRequest,
  MuteTrackRequest,
  ParticipantInfo_State,
  Ping,
  RequestResponse_Reason,
  SignalRequest,
  SignalResponse,
  TrackSource,
  TrackType,
  UpdateParticipantMetadata,
} from '@livekit/protocol';
import WebSocket from 'ws';
import { afterEach, describe, expect, it } from 'vitest';
import { fixtureIds } from '../fixtures.js';
import { socialFixtureIds } from '../socialFixtures.js';
import { tokenOf, useLocalService } from '../testing.js';
import { signMediaToken } from './mediaToken.js';

const local = useLocalService({ start: { media: true }, signIn: [] });
const { call } = local;
const { alice, bob } = fixtureIds.users;
const { lobby } = socialFixtureIds.channels;
const sockets: Signal[] = [];

/** A signalling socket that keeps every response it got. */
class Signal {
  readonly received: SignalResponse[] = [];
  private waiters: Array<() => void> = [];
  closed = false;

  constructor(readonly socket: WebSocket) {
    socket.on('message', (data: Buffer) => {
      this.received.push(SignalResponse.fromBinary(new Uint8Array(data)));
      for (const wake of this.waiters.splice(0)) wake();
    });
    socket.on('close', () => {
      this.closed = true;
      for (const wake of this.waiters.splice(0)) wake();
    });
  }

  send(message: SignalRequest['message']): void {
    this.socket.send(new SignalRequest({ message }).toBinary());
  }

  /** The first response (from `from` on) of the given kind. */
  async next<C extends NonNullable<SignalResponse['message']['case']>>(kind: C, from = 0, check: (value: any) => boolean = () => true) {
    for (;;) {
      const found = this.received.slice(from).find((response) => response.message.case === kind && check(response.message.value));
      if (found) return found.message.value as Extract<SignalResponse['message'], { case: C }>['value'];
      if (this.closed) throw new Error(`socket closed before a ${kind} response`);
      await new Promise<void>((resolve) => this.waiters.push(resolve));
    }
  }

  untilClosed(): Promise<void> {
    return this.closed ? Promise.resolve() : new Promise((resolve) => this.socket.once('close', () => resolve()));
  }
}

async function voiceToken(who: 'alice' | 'bob'): Promise<{ url: string; token: string }> {
  const answer = await call('POST', `/api/channels/${lobby}/voice/join`, { token: await tokenOf(call, who) });
  return answer.body;
}

function open(url: string, token: string): Promise<Signal> {
  return new Promise((resolve, reject) => {
    const socket = new WebSocket(`${url}/rtc?access_token=${encodeURIComponent(token)}&auto_subscribe=1&protocol=16`);
    const signal = new Signal(socket);
    socket.once('open', () => {
      sockets.push(signal);
      resolve(signal);
    });
    socket.once('unexpected-response', (_req, res) => reject(new Error(`refused with ${res.statusCode}`)));
    socket.once('error', reject);
  });
}

const validate = async (token: string, path = '/rtc/validate') => {
  const response = await fetch(`${local.service.origin}${path}?access_token=${encodeURIComponent(token)}`);
  return { status: response.status, text: await response.text() };
};

afterEach(() => {
  for (const signal of sockets.splice(0)) signal.socket.close();
});

describe('media server admission', () => {
  it('hands out its own address and a signed token from the voice join route', async () => {
    const { url, token } = await voiceToken('alice');
    expect(url).toBe(`ws://127.0.0.1:${local.service.port}`);
    expect(token.split('.')).toHaveLength(3);
    await expect(validate(token)).resolves.toEqual({ status: 200, text: 'success' });
  });

  it('refuses tokens that are missing, forged, expired or for a room the user is not in', async () => {
    await voiceToken('alice');
    const secret = local.service.core.settings.mediaSecret;
    const now = Math.floor(Date.now() / 1000);
    const claims = { sub: alice, name: 'Alice', room: lobby, iat: now, exp: now + 60 };
    const cases: Array<[string, string, number, string]> = [
      ['missing', '', 401, 'An access token is required.'],
      ['forged', signMediaToken(claims, 'another secret'), 401, 'The access token is not valid.'],
      ['expired', signMediaToken({ ...claims, exp: now - 1 }, secret), 401, 'The access token has expired.'],
      ['malformed', 'media.e30', 401, 'The access token is malformed.'],
      ['not in the room', signMediaToken({ ...claims, sub: bob, name: 'Bob', room: 'another-room' }, secret), 403, 'You are not in this voice room; join it first.'],
    ];
    for (const [label, token, status, text] of cases) {
      expect({ label, ...(await validate(token)) }).toEqual({ label, status, text });
      await expect(open(`ws://127.0.0.1:${local.service.port}`, token)).rejects.toThrow(`refused with ${status}`);
    }
  });

  it('answers the single-connection path "not found", so the client falls back to this one', async () => {
    const { token } = await voiceToken('alice');
    expect((await validate(token, '/rtc/v1/validate')).status).toBe(404);
  });
});

describe('media server signalling', () => {
  it('joins, tells the others of newcomers, tracks and mutes, and of leaving', async () => {
    const first = await voiceToken('alice');
    const second = await voiceToken('bob');
    const aliceSignal = await open(first.url, first.token);
    const aliceJoin = await aliceSignal.next('join');
    expect(aliceJoin).toMatchObject({ room: { name: lobby }, participant: { identity: alice, name: 'Alice' }, otherParticipants: [], subscriberPrimary: false });
    expect(aliceJoin.serverInfo?.version).not.toBe('');

    const bobSignal = await open(second.url, second.token);
    const bobJoin = await bobSignal.next('join');
    expect(bobJoin.otherParticipants.map((participant) => participant.identity)).toEqual([alice]);
    const newcomer = await aliceSignal.next('update');
    expect(newcomer.participants.map((participant) => [participant.identity, participant.state])).toEqual([[bob, ParticipantInfo_State.ACTIVE]]);

    const mark = aliceSignal.received.length;
    bobSignal.send({ case: 'addTrack', value: new AddTrackRequest({ cid: 'mic-1', name: 'microphone', type: TrackType.AUDIO, source: TrackSource.MICROPHONE }) });
    const published = await bobSignal.next('trackPublished');
    expect(published).toMatchObject({ cid: 'mic-1', track: { type: TrackType.AUDIO, source: TrackSource.MICROPHONE, muted: false } });
    const trackSid = published.track!.sid;
    expect(trackSid).toMatch(/^TR_/);
    await aliceSignal.next('update', mark, (update) => update.participants[0]?.tracks[0]?.sid === trackSid);

    bobSignal.send({ case: 'mute', value: new MuteTrackRequest({ sid: trackSid, muted: true }) });
    await aliceSignal.next('update', mark, (update) => update.participants[0]?.tracks[0]?.muted === true);

    bobSignal.send({ case: 'leave', value: new LeaveRequest({ reason: DisconnectReason.CLIENT_INITIATED }) });
    const gone = await aliceSignal.next('update', mark, (update) => update.participants[0]?.state === ParticipantInfo_State.DISCONNECTED);
    expect(gone.participants[0]?.identity).toBe(bob);
    await bobSignal.untilClosed();
  });

  it('refuses tracks it cannot carry and requests it does not support, with a reason', async () => {
    const { url, token } = await voiceToken('alice');
    const signal = await open(url, token);
    await signal.next('join');
    signal.send({ case: 'addTrack', value: new AddTrackRequest({ cid: 'cam', type: TrackType.VIDEO, source: TrackSource.CAMERA }) });
    const refusedTrack = await signal.next('requestResponse');
    expect(refusedTrack).toMatchObject({ reason: RequestResponse_Reason.UNSUPPORTED_TYPE });
    expect(refusedTrack.message).toContain('microphone, a screen share');
    const mark = signal.received.length;
    signal.send({ case: 'updateMetadata', value: new UpdateParticipantMetadata({ requestId: 7, name: 'Renamed' }) });
    expect(await signal.next('requestResponse', mark)).toMatchObject({ requestId: 7, reason: RequestResponse_Reason.UNSUPPORTED_TYPE });
  });

  it('answers both kinds of ping', async () => {
    const { url, token } = await voiceToken('alice');
    const signal = await open(url, token);
    await signal.next('join');
    signal.send({ case: 'ping', value: 1n });
    signal.send({ case: 'pingReq', value: new Ping({ timestamp: 1234n, rtt: 0n }) });
    expect(await signal.next('pong')).toBeGreaterThan(0n);
    expect((await signal.next('pongResp')).lastPingTimestamp).toBe(1234n);
  });

  it('replaces an older connection of the same identity and tells it why', async () => {
    const { url, token } = await voiceToken('alice');
    const bobAnswer = await voiceToken('bob');
    const older = await open(url, token);
    await older.next('join');
    const bobSignal = await open(bobAnswer.url, bobAnswer.token);
    await bobSignal.next('join');
    const mark = bobSignal.received.length;

    const newer = await open(url, token);
    const join = await newer.next('join');
    expect(join.otherParticipants.map((participant) => participant.identity)).toEqual([bob]);
    expect(await older.next('leave')).toMatchObject({ reason: DisconnectReason.DUPLICATE_IDENTITY });
    await older.untilClosed();
    // Bob sees the old session go and the new one come, never two Alices.
    await bobSignal.next('update', mark, (update) => update.participants[0]?.sid === join.participant?.sid);
    expect(local.service.media?.rooms.get(lobby)?.participants.size).toBe(2);
  });
});
