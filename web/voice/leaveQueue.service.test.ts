// @vitest-environment node
// The leave queue and the resume entry, against the local service's voice routes.
import { fixtureCredentials, fixtureIds, socialFixtureIds } from '@quorvel/local-service';
import { afterAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { startClientHarness } from '../core/test/localService';

const harness = await startClientHarness();
const { authApi } = await import('../core/api');
const { useAuthStore } = await import('../core/session');
const queue = await import('./leaveQueue');
const { readVoiceResume, writeVoiceResume, clearVoiceResume } = await import('./resume');

const { alice, bob } = fixtureIds.users;
const { lobby, general } = socialFixtureIds.channels;
const { aliceBob } = socialFixtureIds.conversations;
const key = 'quorvel.voice.pendingLeaves';

afterAll(() => harness.stop());

async function signIn(who: 'alice' | 'bob') {
  const answer = await authApi.login(fixtureCredentials[who]);
  useAuthStore.getState().setAuth(answer.user, answer.accessToken, answer.refreshToken);
}

beforeEach(async () => {
  vi.unstubAllGlobals();
  harness.reset();
  queue.resetLeaveQueueState();
  useAuthStore.setState({ user: null, isAuthenticated: false });
  await signIn('alice');
  harness.service.control.clearRequests();
});

const stored = () => JSON.parse(localStorage.getItem(key) ?? 'null');
const leaves = () =>
  harness.service.control
    .requests()
    .filter((request) => request.path.endsWith('/voice/leave'))
    .map((request) => `${request.path.split('/')[3]} ${request.status ?? 'dropped'}`);
const channelLeave = (roomId: string, userId: string = alice) => ({ scope: 'channel' as const, roomId, userId });
const failLeave = (rule: { status?: number; drop?: boolean; count?: number; delayMs?: number }) =>
  harness.service.control.failNext({ method: 'POST', path: '/api/{kind}/{id}/voice/leave', ...rule });

describe('reading and writing the queue', () => {
  it.each<[string, string | null, unknown[]]>([
    ['no key', null, []],
    ['text that is no JSON', '{oops', []],
    ['an object instead of a list', '{"scope":"channel"}', []],
    [
      'entries of another scope, blank or missing ids, and extra fields',
      JSON.stringify([
        { scope: 'server', roomId: 'a', userId: alice },
        { scope: 'channel', roomId: '   ', userId: alice },
        { scope: 'channel', roomId: 'b' },
        'text',
        null,
        { scope: 'conversation', roomId: 'c', userId: alice, extra: 1 },
      ]),
      [{ scope: 'conversation', roomId: 'c', userId: alice }],
    ],
  ])('reads %s', (_name, raw, expected) => {
    if (raw !== null) localStorage.setItem(key, raw);
    expect(queue.readPendingVoiceLeaves()).toEqual(expected);
  });

  it('reads an empty queue and ignores writes when storage throws', () => {
    const broken = { getItem: () => { throw new Error('denied'); }, setItem: () => { throw new Error('full'); }, removeItem: () => { throw new Error('denied'); } };
    vi.stubGlobal('localStorage', broken);
    expect(queue.readPendingVoiceLeaves()).toEqual([]);
    expect(() => queue.writePendingVoiceLeaves([channelLeave('x')])).not.toThrow();
    expect(() => queue.queuePendingVoiceLeave({ scope: 'channel', roomId: 'x' })).not.toThrow();
  });

  it('keeps one entry per room, moved to the end, and removes the key when emptied', () => {
    vi.stubGlobal('navigator', { onLine: false });
    queue.queuePendingVoiceLeave({ scope: 'channel', roomId: lobby });
    queue.queuePendingVoiceLeave({ scope: 'conversation', roomId: aliceBob });
    queue.queuePendingVoiceLeave({ scope: 'channel', roomId: lobby });
    expect(stored()).toEqual([{ scope: 'conversation', roomId: aliceBob, userId: alice }, channelLeave(lobby)]);
    queue.writePendingVoiceLeaves([]);
    expect(localStorage.getItem(key)).toBeNull();
  });

  it('queues nothing while nobody is signed in', () => {
    useAuthStore.setState({ user: null, isAuthenticated: false });
    queue.queuePendingVoiceLeave({ scope: 'channel', roomId: lobby });
    expect(localStorage.getItem(key)).toBeNull();
  });

  it('a join withdraws the queued leave of its room, and only that one', () => {
    vi.stubGlobal('navigator', { onLine: false });
    queue.queuePendingVoiceLeave({ scope: 'channel', roomId: lobby });
    queue.queuePendingVoiceLeave({ scope: 'conversation', roomId: aliceBob });
    queue.withdrawPendingVoiceLeave({ scope: 'channel', roomId: lobby });
    expect(stored()).toEqual([{ scope: 'conversation', roomId: aliceBob, userId: alice }]);
  });
});

describe('flushing', () => {
  it.each<[string, () => void, string[], unknown[]]>([
    ['every answer 204', () => {}, [`${lobby} 204`, `${aliceBob} 204`], []],
    ['a 404 for the first: dropped, the rest sent', () => failLeave({ status: 404 }), [`${lobby} 404`, `${aliceBob} 204`], []],
    [
      'a 503 for the first: it and all after it stay',
      () => failLeave({ status: 503 }),
      [`${lobby} 503`],
      [channelLeave(lobby), { scope: 'conversation', roomId: aliceBob, userId: alice }],
    ],
    [
      'no answer for the second: it stays',
      () => {
        harness.service.control.failNext({ method: 'POST', path: `/api/conversations/${aliceBob}/voice/leave`, drop: true });
      },
      [`${lobby} 204`, `${aliceBob} dropped`],
      [{ scope: 'conversation', roomId: aliceBob, userId: alice }],
    ],
  ])('with %s', async (_name, arrange, sent, left) => {
    queue.writePendingVoiceLeaves([channelLeave(lobby), { scope: 'conversation', roomId: aliceBob, userId: alice }]);
    arrange();
    await queue.flushPendingVoiceLeaves();
    expect(leaves()).toEqual(sent);
    expect(queue.readPendingVoiceLeaves()).toEqual(left);
  });

  it('keeps a leave queued while an earlier one is on its way, and sends it next time', async () => {
    queue.writePendingVoiceLeaves([channelLeave(lobby)]);
    failLeave({ delayMs: 150 });
    const flushing = queue.flushPendingVoiceLeaves();
    await vi.waitFor(() => expect(harness.service.control.requests()).toHaveLength(1));
    queue.queuePendingVoiceLeave({ scope: 'conversation', roomId: aliceBob });
    // A flush asked for meanwhile waits for the running one.
    await queue.flushPendingVoiceLeaves();
    await flushing;
    expect(queue.readPendingVoiceLeaves()).toEqual([{ scope: 'conversation', roomId: aliceBob, userId: alice }]);
    await vi.waitFor(() => expect(queue.readPendingVoiceLeaves()).toEqual([]), { timeout: 3000 });
    expect(leaves()).toEqual([`${lobby} 204`, `${aliceBob} 204`]);
  });

  it('offline: nothing is sent and no timer starts; the online event sends the queue in order', async () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    try {
      const network = { onLine: false };
      vi.stubGlobal('navigator', network);
      const page = new EventTarget();
      queue.initPendingVoiceLeaves(page);
      queue.queuePendingVoiceLeave({ scope: 'channel', roomId: lobby });
      queue.queuePendingVoiceLeave({ scope: 'conversation', roomId: aliceBob });
      expect(vi.getTimerCount()).toBe(0);
      await queue.flushPendingVoiceLeaves();
      expect(leaves()).toEqual([]);
      network.onLine = true;
      page.dispatchEvent(new Event('online'));
    } finally {
      vi.useRealTimers();
    }
    await vi.waitFor(() => expect(queue.readPendingVoiceLeaves()).toEqual([]));
    expect(leaves()).toEqual([`${lobby} 204`, `${aliceBob} 204`]);
  });

  it('sends nothing while signed out, and sends on the next sign-in of the user who left', async () => {
    queue.writePendingVoiceLeaves([channelLeave(lobby)]);
    useAuthStore.setState({ user: null, isAuthenticated: false });
    queue.initPendingVoiceLeaves(null);
    await queue.flushPendingVoiceLeaves();
    expect(harness.service.control.requests()).toEqual([]);
    expect(harness.services.reloadPage).not.toHaveBeenCalled();
    await signIn('alice');
    await vi.waitFor(() => expect(queue.readPendingVoiceLeaves()).toEqual([]));
    expect(leaves()).toEqual([`${lobby} 204`]);
  });

  it("sends only the signed-in user's leaves, keeping another user's for them", async () => {
    queue.writePendingVoiceLeaves([channelLeave(lobby, bob), channelLeave(general, alice)]);
    await signIn('bob');
    await queue.flushPendingVoiceLeaves();
    const sent = harness.service.control.requests().filter((request) => request.path.endsWith('/voice/leave'));
    expect(sent.map((request) => request.path)).toEqual([`/api/channels/${lobby}/voice/leave`]);
    expect(queue.readPendingVoiceLeaves()).toEqual([channelLeave(general, alice)]);
  });
});

describe('the resume entry', () => {
  it.each<[string, string | null, unknown]>([
    ['a channel entry', JSON.stringify({ scope: 'channel', roomId: lobby, serverId: 's' }), { scope: 'channel', roomId: lobby, serverId: 's' }],
    ['a blank server id', JSON.stringify({ scope: 'channel', roomId: lobby, serverId: '  ' }), { scope: 'channel', roomId: lobby, serverId: null }],
    ['a conversation entry', JSON.stringify({ scope: 'conversation', roomId: aliceBob }), { scope: 'conversation', roomId: aliceBob, serverId: null }],
    ['another scope', JSON.stringify({ scope: 'server', roomId: lobby }), null],
    ['a blank room id', JSON.stringify({ scope: 'channel', roomId: ' ', serverId: 's' }), null],
    ['text that is no JSON', 'nope', null],
    ['no entry', null, null],
  ])('reads %s', (_name, raw, expected) => {
    if (raw !== null) sessionStorage.setItem('quorvel.voice.resume', raw);
    expect(readVoiceResume()).toEqual(expected);
  });

  it('writes, clears, and survives a storage that throws', () => {
    writeVoiceResume({ scope: 'conversation', roomId: aliceBob, serverId: null });
    expect(readVoiceResume()).toEqual({ scope: 'conversation', roomId: aliceBob, serverId: null });
    clearVoiceResume();
    expect(readVoiceResume()).toBeNull();
    vi.stubGlobal('sessionStorage', { getItem: () => { throw new Error('x'); }, setItem: () => { throw new Error('x'); }, removeItem: () => { throw new Error('x'); } });
    expect(() => writeVoiceResume({ scope: 'channel', roomId: lobby, serverId: null })).not.toThrow();
    expect(() => clearVoiceResume()).not.toThrow();
    expect(readVoiceResume()).toBeNull();
  });
});
