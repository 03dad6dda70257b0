// @vitest-environment jsdom
import { HubConnectionState } from '@microsoft/signalr';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { ServerMember } from '../../core/records';
import { useRealtimeStore, useServerStore } from '../../core/stores';
import {
  joinChannel,
  joinServer,
  leaveChannel,
  setHubConnectionFactory,
  startSignalR,
  stopSignalR,
  trackTyping,
  type HubConnectionLike,
} from './hubConnection';
import { FakeConnection } from '../../core/test/fakeHubConnection';
import { createTypingThrottle } from './typingThrottle';

const ownId = '6f1c2d3e-4a5b-4c6d-8e7f-0a1b2c3d4e01';
const serverId = '8a2b3c4d-5e6f-4a7b-9c8d-1e2f3a4b5c01';

function jwt(expiresInSeconds: number): string {
  const part = (value: object) => btoa(JSON.stringify(value)).replace(/=+$/, '').replace(/\+/g, '-').replace(/\//g, '_');
  return `${part({ alg: 'HS256' })}.${part({ sub: ownId, exp: Math.floor(Date.now() / 1000) + expiresInSeconds })}.signature`;
}

let connection: FakeConnection;

beforeEach(() => {
  localStorage.setItem('accessToken', jwt(3600));
  localStorage.setItem('refreshToken', 'refresh');
  localStorage.setItem('user', JSON.stringify({ id: ownId }));
  localStorage.setItem('presencePreference', 'dnd');
  vi.stubGlobal('fetch', vi.fn(async () => new Response(null, { status: 204 })));
  connection = new FakeConnection();
  setHubConnectionFactory(() => connection as unknown as HubConnectionLike);
  useRealtimeStore.getState().reset();
  useServerStore.setState({ members: { [serverId]: [{ userId: ownId, status: 'online' } as ServerMember] } });
});

afterEach(async () => {
  vi.useRealTimers();
  await stopSignalR();
  setHubConnectionFactory(null);
  vi.unstubAllGlobals();
  localStorage.clear();
});

const ownStatus = () => useServerStore.getState().members[serverId]?.[0]?.status;
const realtime = () => useRealtimeStore.getState();

describe('latency', () => {
  it.each([
    ['within half a millisecond', 0, 0.4],
    ['after 12.6 ms', 13, 12.6],
  ])('a ping answered %s gives %i ms', async (_name, latency, elapsed) => {
    const clock = vi.spyOn(performance, 'now');
    clock.mockReturnValueOnce(1000).mockReturnValueOnce(1000 + elapsed);
    await startSignalR();
    await vi.waitFor(() => expect(realtime().latencyMs).toBe(latency));
  });

  it('is null after a ping that fails, and measured again by the next one', async () => {
    vi.useFakeTimers();
    const outcomes = ['ok', 'fail', 'ok'];
    connection.answer = async (method) => {
      if (method === 'Ping' && outcomes.shift() === 'fail') throw new Error('no answer');
    };
    await startSignalR();
    expect(realtime().latencyMs).toEqual(expect.any(Number));
    await vi.advanceTimersByTimeAsync(20_000);
    expect(realtime().latencyMs).toBeNull();
    await vi.advanceTimersByTimeAsync(20_000);
    expect(realtime().latencyMs).toEqual(expect.any(Number));
  });

  it('pings 20,000 ms after the previous ping ended, not after it began', async () => {
    vi.useFakeTimers();
    connection.answer = (method) =>
      method === 'Ping' ? new Promise((resolve) => setTimeout(resolve, 5_000)) : Promise.resolve(undefined);
    await startSignalR();
    const pings = () => connection.calls.filter((call) => call === 'Ping').length;
    expect(pings()).toBe(1);
    await vi.advanceTimersByTimeAsync(5_000 + 19_999);
    expect(pings()).toBe(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(pings()).toBe(2);
  });

  it('stops pinging once the connection is stopped', async () => {
    vi.useFakeTimers();
    await startSignalR();
    await stopSignalR();
    await vi.advanceTimersByTimeAsync(60_000);
    expect(connection.calls.filter((call) => call === 'Ping')).toHaveLength(1);
    expect(realtime().latencyMs).toBeNull();
  });
});

describe('connection callbacks', () => {
  it('shows connecting with the chosen presence while reconnecting, and offline once the client gives up', async () => {
    await startSignalR();
    await vi.waitFor(() => expect(realtime().latencyMs).not.toBeNull());
    connection.loseTransport();
    expect([realtime().status, realtime().latencyMs, ownStatus()]).toEqual(['connecting', null, 'dnd']);
    connection.giveUp();
    expect([realtime().status, realtime().latencyMs, ownStatus()]).toEqual(['disconnected', null, 'offline']);
  });

  it('ignores the callbacks of a connection that was replaced', async () => {
    await startSignalR();
    const old = connection;
    await stopSignalR();
    connection = new FakeConnection();
    await startSignalR();
    old.giveUp();
    expect(realtime().status).toBe('connected');
  });
});

describe('after the reconnect delays ran out', () => {
  const starts = () => connection.calls.filter((call) => call === 'Ping').length;

  async function giveUpWhileDown(): Promise<void> {
    vi.useFakeTimers();
    await startSignalR();
    connection.loseTransport();
    connection.giveUp();
    expect(realtime().status).toBe('disconnected');
  }

  it('tries again every 30 s until the service answers', async () => {
    await giveUpWhileDown();
    let refusals = 1;
    const start = connection.start.bind(connection);
    connection.start = async () => {
      if (refusals-- > 0) throw new Error('Failed to fetch');
      await start();
    };
    await vi.advanceTimersByTimeAsync(29_999);
    expect(realtime().status).toBe('disconnected');
    await vi.advanceTimersByTimeAsync(1);
    expect(realtime().status).toBe('error');
    await vi.advanceTimersByTimeAsync(30_000);
    expect(realtime().status).toBe('connected');
    expect(starts()).toBe(2);
  });

  it.each([
    ['the page becomes visible', () => document.dispatchEvent(new Event('visibilitychange'))],
    ['the network comes back', () => window.dispatchEvent(new Event('online'))],
  ])('tries at once when %s', async (_name, trigger) => {
    await giveUpWhileDown();
    trigger();
    // The start's own steps may take a few turns of a busy machine's event
    // loop; the checks move the clock by a second at most, far short of the 30 s.
    await vi.waitFor(() => expect(realtime().status).toBe('connected'));
  });

  it('stops trying once the hub is stopped', async () => {
    await giveUpWhileDown();
    await stopSignalR();
    await vi.advanceTimersByTimeAsync(120_000);
    window.dispatchEvent(new Event('online'));
    await vi.advanceTimersByTimeAsync(0);
    expect([realtime().status, starts()]).toEqual(['disconnected', 1]);
  });
});

describe('starting', () => {
  it('two starts called together both wait for the one connection', async () => {
    let open: () => void = () => {};
    connection.start = () =>
      new Promise<void>((resolve) => {
        open = () => {
          connection.state = HubConnectionState.Connected;
          resolve();
        };
      });
    let secondDone = false;
    const first = startSignalR();
    const second = startSignalR().then(() => {
      secondDone = true;
    });
    await vi.waitFor(() => expect(realtime().status).toBe('connecting'));
    expect(secondDone).toBe(false);
    open();
    await Promise.all([first, second]);
    expect(realtime().status).toBe('connected');
  });
});

describe('reconcile passes', () => {
  it('never overlap: a burst of wishes sends one group invocation at a time and ends in the last wish', async () => {
    let inFlight = 0;
    let most = 0;
    connection.answer = async (method) => {
      if (method === 'Ping') return;
      inFlight += 1;
      most = Math.max(most, inFlight);
      await new Promise((resolve) => setTimeout(resolve, 1));
      inFlight -= 1;
    };
    await startSignalR();
    const channels = ['c1', 'c2', 'c3'];
    await Promise.all([
      joinServer(serverId),
      ...channels.flatMap((id, index) => [joinChannel(id), index > 0 ? leaveChannel(channels[index - 1]!) : Promise.resolve()]),
    ]);
    await vi.waitFor(() => expect(connection.calls.at(-1)).toBe('JoinChannel c3'));
    expect(most).toBe(1);
    const joined = new Set<string>();
    for (const call of connection.calls) {
      const [method, id] = call.split(' ');
      if (method === 'JoinChannel') joined.add(id!);
      if (method === 'LeaveChannel') joined.delete(id!);
    }
    expect([...joined]).toEqual(['c3']);
  });
});

describe('typing', () => {
  const entry = (userId: string) => ({ channelId: 'c1', userId, username: userId, displayName: userId });
  const typists = () => (realtime().typing['c1'] ?? []).map((listed) => listed.userId);

  it('keeps an entry until 3,000 ms after the last event of that user in that place', async () => {
    vi.useFakeTimers();
    trackTyping('c1', entry('ada'));
    await vi.advanceTimersByTimeAsync(1_000);
    trackTyping('c1', entry('bo'));
    await vi.advanceTimersByTimeAsync(1_500);
    trackTyping('c1', entry('ada'));
    expect(typists()).toEqual(['bo', 'ada']);
    await vi.advanceTimersByTimeAsync(1_499);
    expect(typists()).toEqual(['bo', 'ada']);
    await vi.advanceTimersByTimeAsync(1);
    expect(typists()).toEqual(['ada']);
    await vi.advanceTimersByTimeAsync(1_400);
    expect(typists()).toEqual(['ada']);
    await vi.advanceTimersByTimeAsync(100);
    expect(typists()).toEqual([]);
  });

  it('a composer sends at most one signal per 2,000 ms', async () => {
    vi.useFakeTimers();
    const send = vi.fn(async () => {});
    const throttle = createTypingThrottle(send);
    throttle.notify();
    await vi.advanceTimersByTimeAsync(500);
    throttle.notify();
    await vi.advanceTimersByTimeAsync(1_499);
    throttle.notify();
    expect(send).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(1);
    throttle.notify();
    throttle.notify();
    expect(send).toHaveBeenCalledTimes(2);
    throttle.reset();
    throttle.notify();
    expect(send).toHaveBeenCalledTimes(3);
  });

  it('a refused signal neither throws nor lifts the throttle', async () => {
    vi.useFakeTimers();
    const send = vi.fn(async () => {
      throw new Error('Failed to invoke');
    });
    const throttle = createTypingThrottle(send);
    throttle.notify();
    await vi.advanceTimersByTimeAsync(1_000);
    throttle.notify();
    expect(send).toHaveBeenCalledTimes(1);
  });
});
