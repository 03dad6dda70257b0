// @vitest-environment node
import { fixtureCredentials, fixtureIds, startLocalService } from '@quorvel/local-service';
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';
import { buildHubConnection } from '../chat/realtime/hubConnection';

// A channel hidden by its rules keeps the official hub client out of its group
// too, so no message of it reaches the member; the owner still joins it.
let service: Awaited<ReturnType<typeof startLocalService>>;
const opened: Array<ReturnType<typeof buildHubConnection>> = [];
const random = 'ac4d5e6f-7a8b-4c9d-9eaf-3a4b5c6d7e03';
const { lounge } = fixtureIds.servers;

beforeAll(async () => {
  service = await startLocalService();
});
afterEach(async () => {
  for (const connection of opened.splice(0)) await connection.stop();
});
afterAll(() => service.stop());

async function signIn(who: 'alice' | 'carol'): Promise<string> {
  const response = await fetch(`${service.origin}/api/auth/login`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify(fixtureCredentials[who]),
  });
  return ((await response.json()) as { accessToken: string }).accessToken;
}

async function connect(token: string) {
  const connection = buildHubConnection(`${service.origin}/hubs/chat`, async () => token);
  opened.push(connection);
  await connection.start();
  return connection;
}

describe('joining a hidden channel with the official hub client', () => {
  it('refuses a member the rules hide it from and lets the owner in', async () => {
    const owner = await signIn('alice');
    const hidden = await fetch(`${service.origin}/api/servers/${lounge}/channels/${random}/permissions`, {
      method: 'PUT',
      headers: { 'Content-Type': 'application/json', Authorization: `Bearer ${owner}` },
      body: JSON.stringify({ overrides: [{ targetType: 'Everyone', targetRoleId: null, targetUserId: null, allowPermissions: [], denyPermissions: ['ViewChannel'] }] }),
    });
    expect(hidden.status).toBe(204);

    const member = await connect(await signIn('carol'));
    await expect(member.invoke('JoinChannel', random)).rejects.toThrow("Failed to invoke 'JoinChannel'");
    const ownerConnection = await connect(owner);
    await expect(ownerConnection.invoke('JoinChannel', random)).resolves.toBeUndefined();
    const groups = service.hub.connectionList().map((entry) => ({ userId: entry.userId, inChannel: entry.groups.includes(`channel:${random}`) }));
    expect(groups).toEqual(
      expect.arrayContaining([
        { userId: fixtureIds.users.carol, inChannel: false },
        { userId: fixtureIds.users.alice, inChannel: true },
      ]),
    );
  });
});
