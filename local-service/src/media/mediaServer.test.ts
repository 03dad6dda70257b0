// The media server's signalling, spoken by a plain socket: who gets in, what a
// join tells, participant updates, ping, unsupported requests, a second
// connection of the same identity and leaving, frames it cannot read, what the
// service's rooms and grants make of a session, speakers and connection
// quality. Media itself is covered by the browser test (tests/e2e/voiceMedia.test.ts).
import {
  AddTrackRequest,
  ConnectionQuality,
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
const { call, published } = local;
const { alice, bob, carol } = fixtureIds.users;
const { lounge } = fixtureIds.servers;
const { lobby } = socialFixtureIds.channels;
/** A second voice channel of the lounge, made where a test needs one. */
const stage = 'ac4d5e6f-7a8b-4c9d-9eaf-3a4b5c6d7e99';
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

async function voiceToken(who: 'alice' | 'bob' | 'carol'): Promise<{ url: string; token: string }> {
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

/** Joins the lobby through the service and opens its media session. */
async function joined(who: 'alice' | 'bob' | 'carol') {
  const { url, token } = await voiceToken(who);
  const signal = await open(url, token);
  return { signal, join: await signal.next('join') };
}

/** Fails after `ms` instead of waiting for ever. */
function within<T>(ms: number, promise: Promise<T>, what: string): Promise<T> {
  return Promise.race([promise, new Promise<never>((_, reject) => setTimeout(() => reject(new Error(`no ${what} within ${ms} ms`)), ms))]);
}

const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

// The lost-session grace of the timed tests: far longer than a rejoin takes on a busy machine.
const graceMs = 5_000;
const graceWaitMs = 15_000;
const testWithGraceMs = 30_000;

/** Waits until every grace started before `since` has run out (the service's timers share this process's clock). */
const graceOver = (since: number) => sleep(Math.max(0, since + graceMs - Date.now()) + 100);

const bobDenied = (permission: string) => ({ targetType: 'Member', targetRoleId: null, targetUserId: bob, allowPermissions: [], denyPermissions: [permission] });

const listedInLobby = async () => {
  const rooms = (await call('GET', `/api/servers/${lounge}/voice-state`, { token: await tokenOf(call, 'alice') })).body as Array<{ channelId: string; participants: Array<{ userId: string }> }>;
  return (rooms.find((room) => room.channelId === lobby)?.participants ?? []).map((entry) => entry.userId);
};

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
    const claims = { sub: alice, name: 'Alice', room: lobby, canPublishSources: ['microphone' as const], iat: now, exp: now + 60 };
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

describe('media server robustness', () => {
  it('ends only the connection of a frame it cannot read (too large, unmasked), and everyone else carries on', async () => {
    const aliceSide = await joined('alice');
    const bobSide = await joined('bob');
    const oversized = (await joined('carol')).signal;
    oversized.socket.send(Buffer.alloc((1 << 20) + 1));
    await within(3000, oversized.untilClosed(), 'close after an oversized frame');
    const unmasked = (await joined('carol')).signal;
    // A client frame must be masked: FIN + binary, one byte of payload, no mask.
    (unmasked.socket as unknown as { _socket: { write(bytes: Buffer): void } })._socket.write(Buffer.from([0x82, 0x01, 0x00]));
    await within(3000, unmasked.untilClosed(), 'close after an unmasked frame');

    const mark = aliceSide.signal.received.length;
    bobSide.signal.send({ case: 'addTrack', value: new AddTrackRequest({ cid: 'mic-1', name: 'microphone', type: TrackType.AUDIO, source: TrackSource.MICROPHONE }) });
    await within(3000, aliceSide.signal.next('update', mark, (update) => update.participants[0]?.identity === bob && update.participants[0]?.tracks.length === 1), 'update of bob');
    aliceSide.signal.send({ case: 'ping', value: 1n });
    expect(await within(3000, aliceSide.signal.next('pong'), 'pong')).toBeGreaterThan(0n);
    expect(await listedInLobby()).toEqual(expect.arrayContaining([alice, bob]));
  });
});

describe('media sessions follow the service', () => {
  it.each<[string, () => { method: string; path: string; body: unknown }]>([
    ['a moderator disconnects him', () => ({ method: 'PUT', path: `/api/servers/${lounge}/members/${bob}/voice-channel`, body: { channelId: null } })],
    [
      'a moderator moves him to another room',
      () => {
        const channels = local.service.core.state.channels;
        channels.set(stage, { ...channels.get(lobby)!, id: stage, name: 'Stage', position: 1 });
        return { method: 'PUT', path: `/api/servers/${lounge}/members/${bob}/voice-channel`, body: { channelId: stage } };
      },
    ],
    ['he is kicked', () => ({ method: 'DELETE', path: `/api/servers/${lounge}/members/${bob}`, body: undefined })],
    ['he is banned', () => ({ method: 'PUT', path: `/api/servers/${lounge}/members/${bob}/ban`, body: { reason: 'spam', isActive: true } })],
    ['a rule hides the room from him', () => ({ method: 'PUT', path: `/api/servers/${lounge}/channels/${lobby}/permissions`, body: { overrides: [bobDenied('ViewChannel')] } })],
    ['a rule takes Connect from him', () => ({ method: 'PUT', path: `/api/servers/${lounge}/channels/${lobby}/permissions`, body: { overrides: [bobDenied('Connect')] } })],
  ])('ends the lobby session of bob when %s', async (_label, request) => {
    const aliceSide = await joined('alice');
    const bobSide = await joined('bob');
    const mark = aliceSide.signal.received.length;
    const { method, path, body } = request();
    expect((await call(method, path, { token: await tokenOf(call, 'alice'), body })).status).toBeLessThan(300);
    expect(await within(3000, bobSide.signal.next('leave'), 'leave')).toMatchObject({ reason: DisconnectReason.PARTICIPANT_REMOVED });
    await bobSide.signal.untilClosed();
    await within(3000, aliceSide.signal.next('update', mark, (update) => update.participants[0]?.identity === bob && update.participants[0]?.state === ParticipantInfo_State.DISCONNECTED), 'bob gone');
    expect(local.service.media?.rooms.get(lobby)?.participants.has(bob)).toBe(false);
    expect(await listedInLobby()).not.toContain(bob);
  });

  it('ends every session of a voice channel that is deleted', async () => {
    const sides = [await joined('alice'), await joined('bob')];
    expect((await call('DELETE', `/api/servers/${lounge}/channels/${lobby}`, { token: await tokenOf(call, 'alice') })).status).toBeLessThan(300);
    for (const side of sides) expect(await within(3000, side.signal.next('leave'), 'leave')).toMatchObject({ reason: DisconnectReason.PARTICIPANT_REMOVED });
    expect(local.service.media?.rooms.has(lobby)).toBe(false);
  });

  it('lets publish only what Speak and Stream allow, and carries no microphone of a server-muted user', async () => {
    const everyone = '9b3c4d5e-6f7a-4b8c-8d9e-2f3a4b5c6d01';
    const role = local.service.core.state.roles.get(everyone)!;
    role.permissions = role.permissions.filter((permission) => permission !== 'Speak' && permission !== 'Stream');
    const carolSide = await joined('carol');
    expect(carolSide.join.participant?.permission).toMatchObject({ canPublish: false, canPublishSources: [] });
    for (const [type, source] of [[TrackType.AUDIO, TrackSource.MICROPHONE], [TrackType.VIDEO, TrackSource.SCREEN_SHARE]] as const) {
      const mark = carolSide.signal.received.length;
      carolSide.signal.send({ case: 'addTrack', value: new AddTrackRequest({ cid: `c-${source}`, type, source }) });
      expect(await carolSide.signal.next('requestResponse', mark)).toMatchObject({ reason: RequestResponse_Reason.NOT_ALLOWED });
    }
    expect(carolSide.signal.received.some((response) => response.message.case === 'trackPublished')).toBe(false);

    // Bob (with Speak) publishes; a server mute shows his microphone muted to the others and to him.
    const aliceSide = await joined('alice');
    const bobSide = await joined('bob');
    expect(bobSide.join.participant?.permission?.canPublishSources).toEqual([TrackSource.MICROPHONE, TrackSource.SCREEN_SHARE, TrackSource.SCREEN_SHARE_AUDIO]);
    bobSide.signal.send({ case: 'addTrack', value: new AddTrackRequest({ cid: 'mic-1', type: TrackType.AUDIO, source: TrackSource.MICROPHONE }) });
    await bobSide.signal.next('trackPublished');
    const mark = aliceSide.signal.received.length;
    const bobMark = bobSide.signal.received.length;
    expect((await call('PUT', `/api/servers/${lounge}/members/${bob}/mute`, { token: await tokenOf(call, 'alice'), body: { isMuted: true } })).status).toBeLessThan(300);
    await within(3000, aliceSide.signal.next('update', mark, (update) => update.participants[0]?.identity === bob && update.participants[0]?.tracks[0]?.muted === true), 'bob muted');
    // His own view keeps his track as his client set it, or the client would keep correcting the server.
    const own = await within(3000, bobSide.signal.next('update', bobMark, (update) => update.participants[0]?.identity === bob), 'bob told of himself');
    expect(own.participants[0]?.tracks[0]?.muted).toBe(false);
    const bobInRoom = local.service.media?.rooms.get(lobby)?.participants.get(bob);
    const track = [...(bobInRoom?.tracks.values() ?? [])][0]!;
    expect(bobInRoom?.heard(track)).toBe(false);
  });

  it('takes a user whose session was lost out of the room after the timeout, but not one who came back in time', async () => {
    // Long enough for Carol's rejoin on a busy machine, short enough for the test.
    local.service.media!.lostSessionGraceMs = graceMs;
    const bobSide = await joined('bob');
    const carolSide = await joined('carol');
    published.length = 0;
    // Bob's tab closes; Carol's page reloads and is back at once (her media session ends her grace).
    bobSide.signal.socket.terminate();
    carolSide.signal.socket.terminate();
    await joined('carol');
    const rejoinedAt = Date.now();
    await expect.poll(listedInLobby, { timeout: graceWaitMs }).toEqual([carol]);
    await graceOver(rejoinedAt);
    expect(await listedInLobby()).toEqual([carol]);
    expect(published.filter((event) => event.target === 'VoiceStateChanged').map((event) => [event.payload.action, event.payload.userId])).toEqual([['left', bob]]);
  }, testWithGraceMs);

  // Reported: a join answered but never followed by a media connection (a tab closed in between) stayed listed for ever,
  // and so did the demo's seated occupant, holding one of the places after every start.
  it('takes a user who joined but never opened a media session out after the same timeout, the seated occupant too, but not one who connected', async () => {
    local.service.media!.lostSessionGraceMs = graceMs;
    // A start or a reset seats Bob without a media session: a join like any other.
    await call('POST', '/__test__/reset');
    const seatedAt = Date.now();
    published.length = 0;
    await voiceToken('carol');
    await joined('alice');
    const connectedAt = Date.now();
    expect(await listedInLobby()).toEqual([bob, carol, alice]);
    // Alice's media session ended her grace.
    await expect.poll(listedInLobby, { timeout: graceWaitMs }).toEqual([alice]);
    await graceOver(Math.max(seatedAt, connectedAt));
    expect(await listedInLobby()).toEqual([alice]);
    const events = published.filter((event) => event.target === 'VoiceStateChanged').map((event) => [event.payload.action, event.payload.userId]);
    expect(events).toEqual([['joined', carol], ['joined', alice], ['left', bob], ['left', carol]]);
  }, testWithGraceMs);

  it('tells a newcomer who is speaking already', async () => {
    const bobSide = await joined('bob');
    const bobInRoom = local.service.media!.rooms.get(lobby)!.participants.get(bob)!;
    bobInRoom.speaking = () => 0.5;
    await sleep(300);
    const aliceSide = await joined('alice');
    const speakers = await within(1000, aliceSide.signal.next('speakersChanged'), 'speakers');
    expect(speakers.speakers.map((speaker) => [speaker.sid, speaker.active])).toEqual([[bobSide.join.participant?.sid, true]]);
  });

  it('reports every connection\'s quality from the round trip the client reports', async () => {
    const aliceSide = await joined('alice');
    aliceSide.signal.send({ case: 'pingReq', value: new Ping({ timestamp: 1n, rtt: 40n }) });
    const update = await within(3000, aliceSide.signal.next('connectionQuality'), 'connection quality');
    expect(update.updates).toEqual([expect.objectContaining({ participantSid: aliceSide.join.participant?.sid, quality: ConnectionQuality.EXCELLENT })]);
  });
});
