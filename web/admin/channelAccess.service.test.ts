// @vitest-environment node
import { fixtureCredentials, fixtureIds, startLocalService } from '@quorvel/local-service';
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { buildHubConnection } from '../chat/realtime/hubConnection';

// A channel hidden by its rules keeps the official hub client out of its group
// too, so no message of it reaches the member; the owner still joins it. A
// change that takes the channel away from a connection already in its group
// takes the connection out, whichever way the access was lost.
let service: Awaited<ReturnType<typeof startLocalService>>;
const opened: Array<ReturnType<typeof buildHubConnection>> = [];
const random = 'ac4d5e6f-7a8b-4c9d-9eaf-3a4b5c6d7e03';
const welcome = 'ac4d5e6f-7a8b-4c9d-9eaf-3a4b5c6d7e01';
const { lounge } = fixtureIds.servers;
const { moderator, everyone } = fixtureIds.loungeRoles;
const { chat } = fixtureIds.loungeCategories;
const defaultPermissions = ['CreateInvites', 'AddReactions', 'UseExternalEmoji', 'ViewChannel', 'SendMessages', 'ReadMessageHistory', 'Connect', 'Speak', 'Stream'];

beforeAll(async () => {
  service = await startLocalService();
});
beforeEach(async () => {
  await fetch(`${service.origin}/__test__/reset`, { method: 'POST' });
});
afterEach(async () => {
  for (const connection of opened.splice(0)) await connection.stop();
});
afterAll(() => service.stop());

type Who = 'alice' | 'bob' | 'carol';

async function signIn(who: Who): Promise<string> {
  const response = await fetch(`${service.origin}/api/auth/login`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify(fixtureCredentials[who]),
  });
  return ((await response.json()) as { accessToken: string }).accessToken;
}

async function asOwner(method: string, path: string, body?: unknown): Promise<number> {
  const response = await fetch(`${service.origin}/api${path}`, {
    method,
    headers: { 'Content-Type': 'application/json', Authorization: `Bearer ${await signIn('alice')}` },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  return response.status;
}

const rulesOf = (...overrides: Array<{ target: 'Everyone' | string; allow?: string[]; deny?: string[] }>) => ({
  overrides: overrides.map(({ target, allow = [], deny = [] }) => ({
    targetType: target === 'Everyone' ? 'Everyone' : 'Role',
    targetRoleId: target === 'Everyone' ? null : target,
    targetUserId: null,
    allowPermissions: allow,
    denyPermissions: deny,
  })),
});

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

describe('losing sight of a channel already joined, with the official hub client', () => {
  const channelRules = (body: unknown, channelId = random) => () => asOwner('PUT', `/servers/${lounge}/channels/${channelId}/permissions`, body);
  const hiddenButToModerators = channelRules(rulesOf({ target: 'Everyone', deny: ['ViewChannel'] }, { target: moderator, allow: ['ViewChannel'] }));
  // #welcome, where the later message goes, stays open to everyone whatever the server-wide change.
  const welcomeOpen = channelRules(rulesOf({ target: 'Everyone', allow: ['ViewChannel'] }), welcome);

  it.each<[string, (() => Promise<number>) | null, () => Promise<number>, Who[]]>([
    ['a channel rule denies View to @everyone', null, channelRules(rulesOf({ target: 'Everyone', deny: ['ViewChannel'] })), ['carol', 'bob']],
    ['a category rule denies View to @everyone', null, () => asOwner('PUT', `/servers/${lounge}/categories/${chat}/permissions`, rulesOf({ target: 'Everyone', deny: ['ViewChannel'] })), ['carol', 'bob']],
    ['@everyone loses View', welcomeOpen, () => asOwner('PATCH', `/servers/${lounge}/roles/${everyone}`, { permissions: defaultPermissions.filter((name) => name !== 'ViewChannel') }), ['carol']],
    ['the moderator loses the role that let him in', hiddenButToModerators, () => asOwner('PUT', `/servers/${lounge}/members/${fixtureIds.users.bob}/roles`, { roleIds: [] }), ['bob']],
    ['the role that let the moderator in is deleted', hiddenButToModerators, () => asOwner('DELETE', `/servers/${lounge}/roles/${moderator}`), ['bob']],
  ])('when %s, the owner posts and nothing of it arrives', async (_case, setup, change, losing) => {
    if (setup) expect(await setup()).toBe(204);
    const watchers = new Map<Who, string[]>();
    for (const who of [...losing, 'alice'] as Who[]) {
      const connection = await connect(await signIn(who));
      const seen: string[] = [];
      connection.on('NewMessage', (message: { channelId: string; content: string }) => {
        seen.push(`${message.channelId === random ? 'random' : 'welcome'}:${message.content}`);
      });
      await connection.invoke('JoinChannel', random);
      await connection.invoke('JoinChannel', welcome);
      watchers.set(who, seen);
    }
    expect(await change()).toBeLessThan(300);

    expect(await asOwner('POST', `/channels/${random}/messages`, { content: 'secret' })).toBe(200);
    expect(await asOwner('POST', `/channels/${welcome}/messages`, { content: 'after' })).toBe(200);
    // The later message in #welcome reaching everyone shows the first one had its chance to arrive.
    for (const seen of watchers.values()) await expect.poll(() => seen.includes('welcome:after')).toBe(true);
    for (const who of losing) expect(watchers.get(who)).toEqual(['welcome:after']);
    expect(watchers.get('alice')).toEqual(['random:secret', 'welcome:after']);
  });
});

describe('leaving the server, with the official hub client', () => {
  it.each<[string, string, string, unknown]>([
    ['kicked', 'DELETE', `/servers/${lounge}/members/${fixtureIds.users.carol}`, undefined],
    ['banned', 'PUT', `/servers/${lounge}/members/${fixtureIds.users.carol}/ban`, { isActive: true }],
  ])('a member %s from it hears no later news of the server', async (_case, method, path, body) => {
    const heard = new Map<Who, string[]>();
    for (const who of ['carol', 'bob'] as Who[]) {
      const connection = await connect(await signIn(who));
      const names: string[] = [];
      for (const name of ['ServerRemoved', 'ServerMembersChanged', 'UserProfileUpdated']) connection.on(name, () => names.push(name));
      await connection.invoke('JoinServer', lounge);
      heard.set(who, names);
    }
    expect(await asOwner(method, path, body)).toBeLessThan(300);
    expect(service.hub.connectionList().find((entry) => entry.userId === fixtureIds.users.carol)?.groups).not.toContain(`server:${lounge}`);

    expect(await asOwner('PUT', `/servers/${lounge}/members/${fixtureIds.users.bob}/roles`, { roleIds: [] })).toBeLessThan(300);
    await expect.poll(() => heard.get('bob')!.filter((name) => name === 'ServerMembersChanged').length).toBe(2);
    // Carol's own profile change comes after on her connection, so anything sent to her before it has arrived.
    const renamed = await fetch(`${service.origin}/api/users/me`, {
      method: 'PATCH',
      headers: { 'Content-Type': 'application/json', Authorization: `Bearer ${await signIn('carol')}` },
      body: JSON.stringify({ displayName: 'Carol Renamed' }),
    });
    expect(renamed.status).toBe(200);
    await expect.poll(() => heard.get('carol')!.includes('UserProfileUpdated')).toBe(true);
    // The notice of her own removal went out while she was still in the group; the role change did not reach her.
    expect(heard.get('carol')).toEqual(['ServerRemoved', 'ServerMembersChanged', 'UserProfileUpdated']);
  });
});
