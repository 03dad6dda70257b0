// @vitest-environment node
import { HubConnectionState } from '@microsoft/signalr';
import { fixtureCredentials, fixtureIds, startLocalService } from '@quorvel/local-service';
import { afterAll, afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { buildHubConnection } from './hubConnection';

// The local hub is as strict as a real one: what the official client does is taken,
// and a message over the real hub's 32 KiB limit ends the connection with an error.
let service: Awaited<ReturnType<typeof startLocalService>>;
const opened: Array<ReturnType<typeof buildHubConnection>> = [];

beforeAll(async () => {
  service = await startLocalService();
});
afterEach(async () => {
  for (const connection of opened.splice(0)) await connection.stop();
  vi.restoreAllMocks();
});
afterAll(() => service.stop());

async function connect() {
  const response = await fetch(`${service.origin}/api/auth/login`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify(fixtureCredentials.alice),
  });
  const { accessToken } = (await response.json()) as { accessToken: string };
  const connection = buildHubConnection(`${service.origin}/hubs/chat`, async () => accessToken);
  opened.push(connection);
  const closed = new Promise<Error | undefined>((resolve) => connection.onclose(resolve));
  await connection.start();
  return { connection, closed };
}

describe('the local hub with the official client', () => {
  it('takes the client\'s invocations, sends and events', async () => {
    const { connection } = await connect();
    const events: unknown[] = [];
    connection.on('ServerUpdated', (payload: unknown) => {
      events.push(payload);
    });
    await connection.invoke('Ping');
    await connection.send('JoinServer', fixtureIds.servers.lounge);
    await connection.invoke('JoinChannel', 'ac4d5e6f-7a8b-4c9d-9eaf-3a4b5c6d7e02');
    service.hub.emit('ServerUpdated', { serverId: fixtureIds.servers.lounge }, { serverId: fixtureIds.servers.lounge });
    await vi.waitFor(() => expect(events).toEqual([{ serverId: fixtureIds.servers.lounge }]));
    expect(connection.state).toBe(HubConnectionState.Connected);
  });

  it('refuses an argument just under the limit as a method error, keeping the connection', async () => {
    const { connection } = await connect();
    await expect(connection.invoke('JoinServer', 'x'.repeat(30 * 1024))).rejects.toThrow('cannot join');
    expect(connection.state).toBe(HubConnectionState.Connected);
  });

  it('closes the connection with an error on a message over 32 KiB, without reconnecting', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const { connection, closed } = await connect();
    const connectionId = connection.connectionId!;
    const reconnecting = vi.fn();
    connection.onreconnecting(reconnecting);
    await expect(connection.invoke('JoinServer', 'x'.repeat(33 * 1024))).rejects.toThrow();
    expect((await closed)?.message).toContain('The maximum message size of 32768B was exceeded.');
    expect(connection.state).toBe(HubConnectionState.Disconnected);
    expect(reconnecting).not.toHaveBeenCalled();
    expect(service.hub.invocations({ connectionId })).toEqual([]);
  });
});
