// @vitest-environment node
import { fixtureCredentials, fixtureIds } from '@quorvel/local-service';
import { afterAll, afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { startClientHarness } from '../../core/test/localService';

// The official client against the local hub, with the socket cut again and again while messages stream in.
const harness = await startClientHarness();
const { authApi, messageApi, serverApi } = await import('../../core/api');
const { useAuthStore } = await import('../../core/session');
const { loadServerBundle, useChannelMessageStore, useReadStateStore, useRealtimeStore, useServerStore } = await import('../../core/stores');
const { joinChannel, joinServer, stopSignalR } = await import('./hubConnection');

const { service } = harness;
const { alice } = fixtureIds.users;
const { lounge } = fixtureIds.servers;
const general = 'ac4d5e6f-7a8b-4c9d-9eaf-3a4b5c6d7e02';

beforeEach(() => {
  harness.reset();
  vi.spyOn(console, 'error').mockImplementation(() => {});
  vi.spyOn(console, 'warn').mockImplementation(() => {});
});
afterEach(async () => {
  await stopSignalR();
  vi.restoreAllMocks();
});
afterAll(() => harness.stop());

async function login(who: keyof typeof fixtureCredentials) {
  const response = await fetch(`${service.origin}/api/auth/login`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify(fixtureCredentials[who]),
  });
  return (await response.json()) as { accessToken: string };
}

const openConnection = () => service.hub.connectionList({ userId: alice })[0];
const ids = () => (useChannelMessageStore.getState().messages[general] ?? []).map((message) => message.id);

describe('messages across forced drops', () => {
  it(
    '500 messages with 100 drops of the socket: the open channel holds each once, in order, and counts them unread',
    async () => {
      const answer = await authApi.login(fixtureCredentials.alice);
      useAuthStore.getState().setAuth(answer.user, answer.accessToken, answer.refreshToken);
      const page = await messageApi.getMessages(general);
      useChannelMessageStore.getState().setMessages(general, page.messages, page.hasMore, page.oldestId);
      // The channel is Alice's: its server is listed and its structure loaded, as when she opens it.
      useServerStore.getState().setServers(await serverApi.getAll());
      await loadServerBundle(lounge);
      const before = ids();
      await Promise.all([joinServer(lounge), joinChannel(general)]);
      await vi.waitFor(() => expect(openConnection()?.groups).toContain(`channel:${general}`));
      useReadStateStore.getState().clearCount(general);

      const bob = (await login('bob')).accessToken;
      const sent: string[] = [];
      let drops = 0;
      for (let n = 1; n <= 500; n += 1) {
        const response = await fetch(`${service.origin}/api/channels/${general}/messages`, {
          method: 'POST',
          headers: { 'Content-Type': 'application/json', Authorization: `Bearer ${bob}` },
          body: JSON.stringify({ content: `message ${n}` }),
        });
        sent.push(((await response.json()) as { id: string }).id);
        if (n % 5 === 0) {
          // Cut only a live socket, so that every drop is a real one; messages go on meanwhile.
          await vi.waitFor(() => expect(openConnection()).toBeDefined(), { timeout: 5000, interval: 2 });
          drops += service.hub.drop({ userId: alice });
        }
      }
      expect(drops).toBe(100);

      await vi.waitFor(() => expect(ids()).toEqual([...before, ...sent]), { timeout: 15_000 });
      await vi.waitFor(() => expect(useRealtimeStore.getState().status).toBe('connected'));
      expect(useReadStateStore.getState().counts[general]).toBe(500);
      expect(service.hub.connectionList({ userId: alice, includeClosed: true }).length).toBeGreaterThanOrEqual(101);
    },
    90_000,
  );
});
