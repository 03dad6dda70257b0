// @vitest-environment node
import { fixtureCredentials, fixtureIds } from '@quorvel/local-service';
import { afterAll, afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { startClientHarness } from '../../core/test/localService';
import type { ServerMember } from '../../core/records';
import type { HubConnectionLike } from './hubConnection';

// The origin is read when the client's modules load, so they come after the service.
const harness = await startClientHarness();
const hubModule = await import('./hubConnection');
const { authApi } = await import('../../core/api');
const { apiBaseUrl } = await import('../../core/config');
const { fetchWithAuth, useAuthStore } = await import('../../core/session');
const { openNotificationTarget } = await import('../../workspace/notificationOpening');
const { useRealtimeStore, useServerStore } = await import('../../core/stores');
const {
  buildHubConnection,
  joinChannel,
  joinConversation,
  joinServer,
  leaveChannel,
  leaveServer,
  restartSignalR,
  setHubConnectionFactory,
  startSignalR,
  stopSignalR,
} = hubModule;

const { service } = harness;
const hub = service.hub;
const { alice, carol } = fixtureIds.users;
const { lounge, studyHall } = fixtureIds.servers;
const welcome = 'ac4d5e6f-7a8b-4c9d-9eaf-3a4b5c6d7e01';
const general = 'ac4d5e6f-7a8b-4c9d-9eaf-3a4b5c6d7e02';
const random = 'ac4d5e6f-7a8b-4c9d-9eaf-3a4b5c6d7e03';
const conversation = '5a5a5a5a-1b1b-4c4c-8d8d-000000000001';
const weekend = '5a5a5a5a-1b1b-4c4c-8d8d-000000000002';
const homework = 'ac4d5e6f-7a8b-4c9d-9eaf-3a4b5c6d7e11';

/** What the client sent, in its own order: hub invocations and the presence PATCH. */
let clientLog: string[] = [];
const realFetch = globalThis.fetch;

beforeEach(() => {
  harness.reset();
  // The SignalR client logs every refused or dropped connection; these tests cause many on purpose.
  vi.spyOn(console, 'error').mockImplementation(() => {});
  vi.spyOn(console, 'warn').mockImplementation(() => {});
  clientLog = [];
  vi.stubGlobal('fetch', (input: RequestInfo | URL, init?: RequestInit) => {
    const url = String(input instanceof Request ? input.url : input);
    if (url.endsWith('/api/users/me') && init?.method === 'PATCH') clientLog.push(`PATCH ${init.body as string}`);
    return realFetch(input, init);
  });
  setHubConnectionFactory((url, accessTokenFactory, onReconnectRefused) => {
    const connection = buildHubConnection(url, accessTokenFactory, onReconnectRefused);
    const invoke = connection.invoke.bind(connection);
    connection.invoke = (method: string, ...args: unknown[]) => {
      clientLog.push([method, ...args].join(' '));
      return invoke(method, ...args);
    };
    return connection as HubConnectionLike;
  });
});

afterEach(async () => {
  await stopSignalR();
  setHubConnectionFactory(null);
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

afterAll(() => harness.stop());

async function signIn(who: 'alice' | 'carol' = 'alice'): Promise<void> {
  const answer = await authApi.login(fixtureCredentials[who]);
  useAuthStore.getState().setAuth(answer.user, answer.accessToken, answer.refreshToken);
  service.control.clearRequests();
}

const status = () => useRealtimeStore.getState().status;
const openConnections = (userId: string = alice) => hub.connectionList({ userId });
const negotiations = () => harness.requests('POST', '/hubs/chat/negotiate');
const refreshes = () => harness.requests('POST', '/api/auth/refresh');
const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

async function connectedWith(groups: string[], timeout = 4000, userId: string = alice, expected: string = 'connected'): Promise<string> {
  await vi.waitFor(
    () => {
      expect(status()).toBe(expected);
      expect(openConnections(userId)).toEqual([expect.objectContaining({ groups })]);
    },
    { timeout },
  );
  return openConnections(userId)[0]!.connectionId;
}

describe('connecting', () => {
  it('pings, publishes presence, then joins the servers, the channel and the conversation in order', async () => {
    await signIn();
    await Promise.all([joinServer(lounge), joinServer(studyHall), joinChannel(general), joinConversation(conversation)]);
    const connectionId = await connectedWith([`server:${lounge}`, `server:${studyHall}`, `channel:${general}`, `conversation:${conversation}`]);

    expect(clientLog).toEqual([
      'Ping',
      'PATCH {"status":"online"}',
      `JoinServer ${lounge}`,
      `JoinServer ${studyHall}`,
      `JoinChannel ${general}`,
      `JoinConversation ${conversation}`,
    ]);
    expect(hub.invocations({ connectionId }).map((entry) => entry.method)).toEqual([
      'Ping',
      'JoinServer',
      'JoinServer',
      'JoinChannel',
      'JoinConversation',
    ]);
    await vi.waitFor(() => expect(useRealtimeStore.getState().latencyMs).toEqual(expect.any(Number)));
    expect(negotiations()).toHaveLength(1);
  });

  it('without a stored token only records the wishes, and the later start joins them', async () => {
    await Promise.all([joinServer(lounge), joinChannel(general)]);
    expect(negotiations()).toHaveLength(0);
    await signIn();
    await startSignalR();
    await connectedWith([`server:${lounge}`, `channel:${general}`]);
  });

  it('a second start during a start shares it; a start on a live connection only reconciles', async () => {
    await signIn();
    await Promise.all([startSignalR(), startSignalR()]);
    expect(negotiations()).toHaveLength(1);
    await joinServer(lounge);
    await startSignalR();
    expect(negotiations()).toHaveLength(1);
    await connectedWith([`server:${lounge}`]);
  });
});

describe('groups', () => {
  it('switching channels leaves the old one first; leaving an unknown one sends nothing', async () => {
    await signIn();
    await Promise.all([joinServer(lounge), joinChannel(general)]);
    await connectedWith([`server:${lounge}`, `channel:${general}`]);
    clientLog = [];
    await joinChannel(random);
    await leaveChannel(welcome);
    expect(clientLog).toEqual([`LeaveChannel ${general}`, `JoinChannel ${random}`]);
  });

  it('a join answered after the user went back leaves no stale channel group', async () => {
    await signIn();
    await Promise.all([joinServer(lounge), joinChannel(general)]);
    const connectionId = await connectedWith([`server:${lounge}`, `channel:${general}`]);
    const held = hub.failNext({ method: 'JoinChannel', hold: true });
    const toRandom = joinChannel(random);
    await vi.waitFor(() => expect(hub.heldCount()).toBe(1));
    // Back to the first channel while the join of the second is still out.
    const back = Promise.all([leaveChannel(random), joinChannel(general)]);
    hub.release(held);
    await Promise.all([toRandom, back]);
    await connectedWith([`server:${lounge}`, `channel:${general}`]);
    expect(openConnections()[0]!.connectionId).toBe(connectionId);
  });

  it('leaving a server while connected leaves its group; while down only forgets it', async () => {
    await signIn();
    await Promise.all([joinServer(lounge), joinServer(studyHall)]);
    await connectedWith([`server:${lounge}`, `server:${studyHall}`]);
    await leaveServer(studyHall);
    await connectedWith([`server:${lounge}`]);

    hub.drop({ userId: alice }, { mode: 'close', allowReconnect: false });
    await vi.waitFor(() => expect(status()).toBe('disconnected'));
    clientLog = [];
    await leaveServer(lounge);
    expect(clientLog).toEqual([]);
    await startSignalR();
    await connectedWith([]);
  });

  it('a refused join rejects the group operation; the next pass tries again', async () => {
    await signIn();
    await startSignalR();
    hub.failNext({ method: 'JoinServer', error: 'busy' });
    await expect(joinServer(lounge)).rejects.toThrow('busy');
    await joinChannel(general);
    await connectedWith([`server:${lounge}`, `channel:${general}`]);
  });
});

describe('reconnecting', () => {
  it(
    'a dropped connection reconnects after 0, 1,000 and 3,000 ms and joins the wanted groups again',
    async () => {
      await signIn();
      await Promise.all([joinServer(lounge), joinChannel(general)]);
      const first = await connectedWith([`server:${lounge}`, `channel:${general}`]);
      const statuses: string[] = [];
      const unsubscribe = useRealtimeStore.subscribe((state, previous) => {
        if (state.status !== previous.status) statuses.push(state.status);
      });
      service.control.clearRequests();
      service.control.failNext({ method: 'POST', path: '/hubs/chat/negotiate', status: 500, count: 2 });
      clientLog = [];

      const dropped = await realFetch(`${service.origin}/__test__/hub/drop`, {
        method: 'POST',
        headers: { 'Content-Type': 'application/json' },
        body: JSON.stringify({ userId: alice }),
      });
      expect(await dropped.json()).toEqual({ dropped: 1 });

      const second = await connectedWith([`server:${lounge}`, `channel:${general}`], 10_000);
      unsubscribe();
      expect(second).not.toBe(first);
      expect(statuses).toEqual(['connecting', 'connected']);
      const times = negotiations().map((request) => request.at);
      expect(times).toHaveLength(3);
      expect(times[1]! - times[0]!).toBeGreaterThanOrEqual(990);
      expect(times[2]! - times[1]!).toBeGreaterThanOrEqual(2990);
      // After a reconnect: presence, the groups, then the ping loop.
      await vi.waitFor(() => expect(clientLog).toHaveLength(4));
      expect(clientLog).toEqual(['PATCH {"status":"online"}', `JoinServer ${lounge}`, `JoinChannel ${general}`, 'Ping']);
    },
    20_000,
  );

  it('a close that forbids reconnecting ends in disconnected, and the groups stay wanted', async () => {
    await signIn();
    await joinServer(lounge);
    await connectedWith([`server:${lounge}`]);
    hub.drop({ userId: alice }, { mode: 'close', allowReconnect: false });
    await vi.waitFor(() => expect(status()).toBe('disconnected'));
    expect(useRealtimeStore.getState().latencyMs).toBeNull();
    await startSignalR();
    await connectedWith([`server:${lounge}`]);
  });
});

describe('restarts and stops', () => {
  it('a renewal that asks for it restarts the hub with the groups kept', async () => {
    await signIn();
    await Promise.all([joinServer(lounge), joinChannel(general)]);
    const first = await connectedWith([`server:${lounge}`, `channel:${general}`]);
    service.control.failNext({ method: 'GET', path: '/api/servers', status: 401 });

    const answer = await fetchWithAuth(`${apiBaseUrl}/servers`);
    expect(answer?.status).toBe(200);

    await vi.waitFor(() => expect(openConnections().map((c) => c.connectionId)).not.toEqual([first]));
    const second = await connectedWith([`server:${lounge}`, `channel:${general}`]);
    expect(second).not.toBe(first);
    expect(refreshes()).toHaveLength(1);
    expect(hub.connectionList({ includeClosed: true }).filter((c) => c.connectionId === first)).toEqual([
      expect.objectContaining({ open: false }),
    ]);
  });

  it('a stop forgets the groups: a later start joins none', async () => {
    await signIn();
    await joinServer(lounge);
    await connectedWith([`server:${lounge}`]);
    await stopSignalR();
    expect(status()).toBe('disconnected');
    await vi.waitFor(() => expect(openConnections()).toEqual([]));
    await startSignalR();
    await connectedWith([]);
  });

  it('the log-out stops the hub', async () => {
    await signIn();
    await joinServer(lounge);
    await connectedWith([`server:${lounge}`]);
    await useAuthStore.getState().logout();
    expect(status()).toBe('disconnected');
    await vi.waitFor(() => expect(openConnections()).toEqual([]));
  });

  const negotiating = { method: 'POST', path: '/hubs/chat/negotiate', delayMs: 300 };
  const publishing = { method: 'PATCH', path: '/api/users/me', delayMs: 300 };
  it.each([
    ['a stop while negotiating', negotiating, 'stop'],
    ['a stop while publishing presence', publishing, 'stop'],
    ['a restart while negotiating', negotiating, 'restart'],
    ['a restart while publishing presence', publishing, 'restart'],
  ] as const)('%s ends in a consistent state', async (_name, delay, action) => {
    await signIn();
    await joinServer(lounge);
    useServerStore.setState({ members: { [lounge]: [{ userId: alice, status: 'online' } as ServerMember] } });
    service.control.failNext({ ...delay });
    const start = startSignalR();
    await vi.waitFor(() => expect(harness.requests(delay.method, delay.path)).toHaveLength(1));
    await (action === 'stop' ? stopSignalR() : restartSignalR());
    await start;
    // Let the delayed request answer and anything it could set off run.
    await sleep(500);

    const ownStatus = useServerStore.getState().members[lounge]?.[0]?.status;
    if (action === 'stop') {
      expect([status(), ownStatus]).toEqual(['disconnected', 'offline']);
      expect(openConnections()).toEqual([]);
    } else {
      await connectedWith([`server:${lounge}`]);
      expect(ownStatus).toBe('online');
    }
  });
});

describe('refused tokens', () => {
  const forge = () => {
    const token = localStorage.getItem('accessToken')!;
    localStorage.setItem('accessToken', `${token.slice(0, -4)}AAAA`);
  };
  it.each([
    ['the hub refusing every token: one renewal, then disconnected', () => service.control.failNext({ path: '/hubs/chat/negotiate', status: 401, count: 20 }), 'disconnected', 1],
    ['a forged stored token: one renewal, then connected', forge, 'connected', 1],
    ['a negotiate that fails otherwise: error, no renewal', () => service.control.failNext({ path: '/hubs/chat/negotiate', status: 500, count: 20 }), 'error', 0],
  ] as const)('%s', async (_name, arrange, expected, renewals) => {
    await signIn();
    arrange();
    await startSignalR();
    expect(status()).toBe(expected);
    expect(refreshes()).toHaveLength(renewals);
    if (expected !== 'connected') expect(useRealtimeStore.getState().latencyMs).toBeNull();
    expect(useAuthStore.getState().isAuthenticated).toBe(true);
  });

  it('a forged token whose renewal is refused ends the session with the notice', async () => {
    await signIn();
    forge();
    service.control.failNext({ path: '/api/auth/refresh', status: 401 });
    void startSignalR();
    await vi.waitFor(() => expect(harness.services.reloadPage).toHaveBeenCalledTimes(1));
    expect(refreshes()).toHaveLength(1);
    expect(localStorage.getItem('accessToken')).toBeNull();
    expect(sessionStorage.getItem('quorvel.session.ended')).toBe('refused');
  });

  it('a presence publish that keeps being refused renews once and does not restart the hub', async () => {
    await signIn();
    service.control.failNext({ method: 'PATCH', path: '/api/users/me', status: 401, count: 20 });
    await startSignalR();
    await sleep(300);
    expect(status()).toBe('connected');
    expect(refreshes()).toHaveLength(1);
    expect(negotiations()).toHaveLength(1);
    expect(openConnections()).toHaveLength(1);
  });
});

describe('sign-out races and refused groups', () => {
  it('a server asked for by work begun before the sign-out is not joined in the next session', async () => {
    await signIn();
    await joinServer(lounge);
    await connectedWith([`server:${lounge}`]);
    useServerStore.setState({ servers: [] });
    // Opening a notification of Alice's waits for the server list; she signs out meanwhile.
    service.control.failNext({ method: 'GET', path: '/api/servers', delayMs: 300 });
    const opening = openNotificationTarget({
      notificationId: 'n1',
      friendshipId: null,
      serverId: studyHall,
      channelId: homework,
      messageId: null,
      conversationId: null,
      conversationMessageId: null,
    });
    await vi.waitFor(() => expect(harness.requests('GET', '/api/servers')).toHaveLength(1));
    await useAuthStore.getState().logout();
    await opening;

    await signIn('carol');
    await Promise.all([joinServer(lounge), joinChannel(general), joinConversation(weekend)]);
    await connectedWith([`server:${lounge}`, `channel:${general}`, `conversation:${weekend}`], 4000, carol);
    expect(hub.invocations({ userId: carol, method: 'JoinServer' }).map((entry) => entry.arguments)).toEqual([[lounge]]);
    expect(useServerStore.getState().servers).toEqual([]);
  });

  it('one refused group does not keep the others from being joined, on the first pass and on later ones', async () => {
    await signIn('carol');
    // Carol is not in Study Hall: the hub refuses that group every time.
    await Promise.all([joinServer(studyHall), joinServer(lounge), joinChannel(general), joinConversation(weekend)]);
    await connectedWith([`server:${lounge}`, `channel:${general}`, `conversation:${weekend}`], 4000, carol, 'error');
    await expect(joinChannel(random)).rejects.toThrow('cannot join');
    await connectedWith([`server:${lounge}`, `conversation:${weekend}`, `channel:${random}`], 4000, carol, 'error');
    expect(hub.invocations({ userId: carol, method: 'JoinServer' }).filter((entry) => entry.arguments[0] === studyHall)).toHaveLength(2);
  });
});

describe('a reconnect refused as unauthorized', () => {
  const forge = () => {
    const token = localStorage.getItem('accessToken')!;
    localStorage.setItem('accessToken', `${token.slice(0, -4)}AAAA`);
  };

  it('renews the session once and connects again with the groups, instead of staying disconnected', async () => {
    await signIn();
    await Promise.all([joinServer(lounge), joinChannel(general)]);
    const first = await connectedWith([`server:${lounge}`, `channel:${general}`]);
    // The page still holds a token it thinks valid; the service no longer takes it.
    forge();
    service.control.clearRequests();
    hub.drop({ userId: alice });
    const second = await connectedWith([`server:${lounge}`, `channel:${general}`], 8000);
    expect(second).not.toBe(first);
    expect(refreshes()).toHaveLength(1);
    expect(negotiations().map((request) => request.status)).toEqual([401, 200]);
    expect(useAuthStore.getState().isAuthenticated).toBe(true);
  });

  it('ends the session with the notice when the renewal is refused too, instead of retrying on', async () => {
    await signIn();
    await joinServer(lounge);
    await connectedWith([`server:${lounge}`]);
    forge();
    service.control.failNext({ path: '/api/auth/refresh', status: 401 });
    service.control.clearRequests();
    hub.drop({ userId: alice });
    await vi.waitFor(() => expect(harness.services.reloadPage).toHaveBeenCalledTimes(1));
    expect(refreshes()).toHaveLength(1);
    expect(status()).toBe('disconnected');
    expect([localStorage.getItem('accessToken'), localStorage.getItem('refreshToken')]).toEqual([null, null]);
    expect(sessionStorage.getItem('quorvel.session.ended')).toBe('refused');
    await sleep(300);
    expect(negotiations()).toHaveLength(1);
    expect(openConnections()).toEqual([]);
  });
});
