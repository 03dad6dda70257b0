import { expect, it } from 'vitest';
import { fixtureIds } from '../fixtures.js';
import { groupMethods } from '../hub/groupMethods.js';
import type { Permission } from '../access/permissions.js';
import { defaultMemberPermissions } from '../access/permissions.js';
import { socialFixtureIds } from '../socialFixtures.js';
import { socialOf } from '../records/socialState.js';
import { storagePath } from '../storage/objectStore.js';
import { useLocalService } from '../testing.js';
import { routeTable } from './table.js';

// What a member is told they may do in a channel is what they can do there.
// Each case draws a rule set at random (role permissions, rules of the
// category, of the channel and for the member, Read History and View among
// them), asks the channel list what Carol holds in #random and in the Lobby,
// then tries every route and hub method that acts in a channel as Carol (a
// route naming the channel in its path or its body): each one succeeds
// exactly when that answer holds what it needs.

const local = useLocalService();
const { call, as } = local;
const { lounge } = fixtureIds.servers;
const { everyone, moderator } = fixtureIds.loungeRoles;
const { chat, voice } = fixtureIds.loungeCategories;
const { alice, carol } = fixtureIds.users;
const { random, lobby } = socialFixtureIds.channels;
const roll = 'f4f4f4f4-0000-4000-8000-000000000001';

/** A small seeded generator, so a failing case can be run again. */
function generator(seed: number) {
  let value = seed >>> 0;
  const next = () => {
    value = (value + 0x6d2b79f5) >>> 0;
    let t = value;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
  return {
    chance: (p: number) => next() < p,
    subset: <T>(items: readonly T[], p: number) => items.filter(() => next() < p),
  };
}

const channelPool: Permission[] = ['ViewChannel', 'ReadMessageHistory', 'SendMessages', 'AddReactions', 'ManageReactions', 'ManageMessages', 'Connect', 'EditChannels'];
const rolePool: Permission[] = [...defaultMemberPermissions, 'ManageMessages', 'ManageReactions', 'EditChannels', 'ManageRoles', 'DeleteChannels', 'MoveMembers'];
type Pick = ReturnType<typeof generator>;

function drawRules(pick: Pick) {
  const targets = [
    { targetType: 'Everyone', targetRoleId: null, targetUserId: null },
    { targetType: 'Role', targetRoleId: moderator, targetUserId: null },
    { targetType: 'Member', targetRoleId: null, targetUserId: carol },
  ];
  return targets
    .filter(() => pick.chance(0.6))
    .map((target) => {
      const allowPermissions = pick.subset(channelPool, 0.25);
      const denyPermissions = pick.subset(channelPool, 0.3).filter((permission) => !allowPermissions.includes(permission));
      return { ...target, allowPermissions, denyPermissions };
    });
}

interface Scene {
  own: string;
  ownToDelete: string;
  others: string;
  othersToDelete: string;
  attachmentId: string;
  /** A voice channel outside the drawn rules, which Carol is moved out of. */
  sideRoom: string;
}

type Check = (held: ReadonlySet<string>) => boolean;
const all =
  (...needed: Permission[]): Check =>
  (held) =>
    needed.every((permission) => held.has(permission));
const anyOf =
  (first: Permission, ...others: Permission[]): Check =>
  (held) =>
    held.has('ViewChannel') && [first, ...others].some((permission) => held.has(permission));

interface Attempt {
  route: string;
  channel: 'text' | 'voice';
  needs: Check;
  run: (scene: Scene) => Promise<number>;
}

const tried = (method: string, path: string, body?: unknown) => async () => (await call(method, path, as('carol', body))).status;
const onMessage = (method: string, pick: (scene: Scene) => string, rest: string, body?: unknown) => (scene: Scene) =>
  tried(method, `/api/channels/${random}/messages/${pick(scene)}${rest}`, body)();
const key = { unicodeEmoji: '👍' };
let currentRules: unknown[] = [];

// In the order they run: what changes or removes things comes last.
const attempts: Attempt[] = [
  { route: 'GET /api/channels/{channelId}/messages', channel: 'text', needs: all('ViewChannel', 'ReadMessageHistory'), run: tried('GET', `/api/channels/${random}/messages`) },
  { route: 'GET /api/channels/{channelId}/messages/search', channel: 'text', needs: all('ViewChannel', 'ReadMessageHistory'), run: tried('GET', `/api/channels/${random}/messages/search?q=hello`) },
  { route: 'GET /api/channels/{channelId}/pins', channel: 'text', needs: all('ViewChannel', 'ReadMessageHistory'), run: tried('GET', `/api/channels/${random}/pins`) },
  { route: 'GET /api/channels/{channelId}/messages/{messageId}/context', channel: 'text', needs: all('ViewChannel', 'ReadMessageHistory'), run: onMessage('GET', (s) => s.others, '/context') },
  { route: 'GET /api/channels/{channelId}/messages/{messageId}/reactions/details', channel: 'text', needs: all('ViewChannel', 'ReadMessageHistory'), run: onMessage('GET', (s) => s.others, '/reactions/details?unicodeEmoji=👍') },
  { route: 'GET /api/channels/{channelId}/messages/{messageId}/attachments/{attachmentId}/access-url', channel: 'text', needs: all('ViewChannel', 'ReadMessageHistory'), run: (s) => onMessage('GET', (scene) => scene.others, `/attachments/${s.attachmentId}/access-url`)(s) },
  { route: 'PUT /api/channels/{channelId}/read-state', channel: 'text', needs: all('ViewChannel', 'ReadMessageHistory'), run: (s) => tried('PUT', `/api/channels/${random}/read-state`, { lastReadMessageId: s.others })() },
  { route: 'POST /api/channels/{channelId}/messages/{messageId}/report', channel: 'text', needs: all('ViewChannel', 'ReadMessageHistory'), run: onMessage('POST', (s) => s.others, '/report', { reason: null }) },
  { route: 'POST /api/channels/{channelId}/messages', channel: 'text', needs: all('ViewChannel', 'SendMessages'), run: tried('POST', `/api/channels/${random}/messages`, { content: 'hello' }) },
  { route: 'POST /api/channels/{channelId}/messages/attachments/upload-session', channel: 'text', needs: all('ViewChannel', 'SendMessages'), run: tried('POST', `/api/channels/${random}/messages/attachments/upload-session`, { fileName: 'a.txt', contentType: 'text/plain', size: 4 }) },
  { route: 'POST /api/channels/{channelId}/interactions/commands', channel: 'text', needs: all('ViewChannel', 'SendMessages'), run: tried('POST', `/api/channels/${random}/interactions/commands`, { commandId: roll, rawInput: '/roll' }) },
  { route: 'PUT /api/channels/{channelId}/messages/{messageId}/reactions/me', channel: 'text', needs: all('AddReactions'), run: onMessage('PUT', (s) => s.others, '/reactions/me', { unicodeEmoji: '🎉' }) },
  { route: 'DELETE /api/channels/{channelId}/messages/{messageId}/reactions/me', channel: 'text', needs: all('ViewChannel', 'ReadMessageHistory'), run: onMessage('DELETE', (s) => s.others, '/reactions/me', key) },
  { route: 'DELETE /api/channels/{channelId}/messages/{messageId}/reactions/users/{userId}', channel: 'text', needs: all('ManageReactions'), run: onMessage('DELETE', (s) => s.others, `/reactions/users/${alice}`, key) },
  { route: 'DELETE /api/channels/{channelId}/messages/{messageId}/reactions', channel: 'text', needs: all('ManageReactions'), run: onMessage('DELETE', (s) => s.others, '/reactions') },
  { route: 'PUT /api/channels/{channelId}/messages/{messageId}/pin', channel: 'text', needs: all('ManageMessages'), run: onMessage('PUT', (s) => s.others, '/pin') },
  { route: 'DELETE /api/channels/{channelId}/messages/{messageId}/pin', channel: 'text', needs: all('ManageMessages'), run: onMessage('DELETE', (s) => s.others, '/pin') },
  { route: 'PATCH /api/channels/{channelId}/messages/{messageId}', channel: 'text', needs: all('ViewChannel', 'ReadMessageHistory'), run: onMessage('PATCH', (s) => s.own, '', { content: 'edited' }) },
  { route: 'DELETE /api/channels/{channelId}/messages/{messageId}', channel: 'text', needs: all('ViewChannel', 'ReadMessageHistory'), run: onMessage('DELETE', (s) => s.ownToDelete, '') },
  { route: 'DELETE /api/channels/{channelId}/messages/{messageId}', channel: 'text', needs: all('ManageMessages'), run: onMessage('DELETE', (s) => s.othersToDelete, '') },
  { route: 'POST /api/channels/{channelId}/voice/join', channel: 'voice', needs: all('ViewChannel', 'Connect'), run: tried('POST', `/api/channels/${lobby}/voice/join`) },
  { route: 'POST /api/channels/{channelId}/voice/leave', channel: 'voice', needs: all('ViewChannel'), run: tried('POST', `/api/channels/${lobby}/voice/leave`) },
  // Moving oneself needs no rank, only the permission, sight of the Lobby and the right to sit there.
  {
    route: 'PUT /api/servers/{serverId}/members/{userId}/voice-channel',
    channel: 'voice',
    needs: all('MoveMembers', 'ViewChannel', 'Connect'),
    run: (scene) => {
      const rooms = socialOf(local.service.core.state).voiceRooms;
      for (const [roomId, userIds] of rooms) rooms.set(roomId, userIds.filter((userId) => userId !== carol));
      rooms.set(scene.sideRoom, [carol]);
      return tried('PUT', `/api/servers/${lounge}/members/${carol}/voice-channel`, { channelId: lobby })();
    },
  },
  { route: 'GET /api/servers/{serverId}/channels/{channelId}/permissions', channel: 'text', needs: anyOf('EditChannels', 'ManageRoles'), run: tried('GET', `/api/servers/${lounge}/channels/${random}/permissions`) },
  // The rules as they stand: a save that changes nothing needs only the right to edit them.
  { route: 'PUT /api/servers/{serverId}/channels/{channelId}/permissions', channel: 'text', needs: anyOf('EditChannels', 'ManageRoles'), run: () => tried('PUT', `/api/servers/${lounge}/channels/${random}/permissions`, { overrides: currentRules })() },
  { route: 'PATCH /api/servers/{serverId}/channels/{channelId}', channel: 'text', needs: all('ViewChannel', 'EditChannels'), run: tried('PATCH', `/api/servers/${lounge}/channels/${random}`, { name: 'random' }) },
  { route: 'DELETE /api/servers/{serverId}/channels/{channelId}', channel: 'text', needs: all('ViewChannel', 'DeleteChannels'), run: tried('DELETE', `/api/servers/${lounge}/channels/${random}`) },
];

/** Routes naming a channel that act on the caller's own records alone: marking their notifications of it read. */
const routesElsewhere = ['POST /api/notifications/read'];

/** The hub methods that act in a channel, tried on #random; the others act elsewhere. */
const hubAttempts: Record<string, Check> = { JoinChannel: all('ViewChannel'), StartTyping: all('ViewChannel'), LeaveChannel: () => true };
const hubMethodsElsewhere = ['JoinServer', 'LeaveServer', 'JoinConversation', 'LeaveConversation', 'StartConversationTyping', 'Ping'];

it('tries every route and hub method that acts in a channel', () => {
  const routes = routeTable.filter((route) => route.path.includes('{channelId}') || route.body.includes('channelId')).map((route) => `${route.method} ${route.path}`);
  expect(routes.filter((route) => !routesElsewhere.includes(route) && !attempts.some((attempt) => attempt.route === route))).toEqual([]);
  const methods = Object.keys(groupMethods({} as never, () => ({}) as never, () => ({}) as never));
  expect(methods.filter((method) => !(method in hubAttempts) && !hubMethodsElsewhere.includes(method))).toEqual([]);
});

async function setScene(): Promise<Scene> {
  const post = async (who: 'alice' | 'carol', content: string) => (await call('POST', `/api/channels/${random}/messages`, as(who, { content }))).body.id as string;
  const side = await call('POST', `/api/servers/${lounge}/channels`, as('alice', { name: 'side', type: 'voice' }));
  const scene = {
    own: await post('carol', 'mine'),
    ownToDelete: await post('carol', 'mine too'),
    others: await post('alice', 'hello'),
    othersToDelete: await post('alice', 'bye'),
    attachmentId: 'a1a1a1a1-0000-4000-8000-000000000001',
    sideRoom: side.body.id as string,
  };
  socialOf(local.service.core.state).messages.get(scene.others)!.attachments.push({
    id: scene.attachmentId,
    fileName: 'notes.txt',
    url: `${local.service.origin}${storagePath}/notes.txt`,
    contentType: 'text/plain',
    sizeBytes: 4,
    isImage: false,
  });
  for (const who of ['alice', 'carol'] as const) expect((await call('PUT', `/api/channels/${random}/messages/${scene.others}/reactions/me`, as(who, key))).status).toBe(200);
  return scene;
}

async function applyDrawnRules(pick: Pick): Promise<void> {
  const owner = (method: string, path: string, body: unknown) => call(method, `/api/servers/${lounge}${path}`, as('alice', body));
  for (const roleId of [everyone, moderator]) {
    const answer = await owner('PATCH', `/roles/${roleId}`, { permissions: pick.subset(rolePool, 0.7) });
    expect(answer.status).toBe(200);
  }
  expect((await owner('PUT', `/members/${carol}/roles`, { roleIds: pick.chance(0.5) ? [moderator] : [] })).status).toBeLessThan(300);
  for (const category of [chat, voice]) expect((await owner('PUT', `/categories/${category}/permissions`, { overrides: drawRules(pick) })).status).toBe(204);
  currentRules = drawRules(pick);
  for (const channel of [random, lobby]) expect((await owner('PUT', `/channels/${channel}/permissions`, { overrides: currentRules })).status).toBe(204);
}

async function answered(): Promise<Record<'text' | 'voice', Set<string>>> {
  const listed = (await call('GET', `/api/servers/${lounge}/channels`, as('carol'))).body as Array<{ id: string; effectivePermissions: string[] }>;
  const of = (id: string) => new Set(listed.find((channel) => channel.id === id)?.effectivePermissions ?? []);
  return { text: of(random), voice: of(lobby) };
}

const seeds = Array.from({ length: 24 }, (_, index) => 1000 + index);

it.each(seeds)('agrees with the answer under the rule set drawn from seed %i', async (seed) => {
  const scene = await setScene();
  await applyDrawnRules(generator(seed));
  const held = await answered();
  const disagreements: string[] = [];
  const hub = await local.hub('carol');
  for (const [method, needs] of Object.entries(hubAttempts)) {
    const answer = await hub.invoke(method, random);
    if ((answer.error === undefined) !== needs(held.text)) disagreements.push(`${method}: ${answer.error ?? 'done'}`);
  }
  for (const attempt of attempts) {
    const status = await attempt.run(scene);
    if (status < 300 !== attempt.needs(held[attempt.channel])) disagreements.push(`${attempt.route}: ${status}`);
  }
  expect({ held: [...held.text].sort(), disagreements }).toEqual({ held: [...held.text].sort(), disagreements: [] });
  // Some forty calls a case: a loaded machine takes longer than the usual few seconds.
}, 30_000);

it('with Read History denied to everyone on the category, offers and allows sending only', async () => {
  const scene = await setScene();
  const denied = { targetType: 'Everyone', targetRoleId: null, targetUserId: null, allowPermissions: [], denyPermissions: ['ReadMessageHistory'] };
  expect((await call('PUT', `/api/servers/${lounge}/categories/${chat}/permissions`, as('alice', { overrides: [denied] }))).status).toBe(204);
  const held = (await answered()).text;
  expect([...held]).not.toEqual(expect.arrayContaining(['AddReactions']));
  expect(held.has('SendMessages')).toBe(true);
  const statuses = {
    send: await tried('POST', `/api/channels/${random}/messages`, { content: 'still here' })(),
    react: await onMessage('PUT', (s) => s.others, '/reactions/me', { unicodeEmoji: '🎉' })(scene),
    edit: await onMessage('PATCH', (s) => s.own, '', { content: 'edited' })(scene),
    delete: await onMessage('DELETE', (s) => s.ownToDelete, '')(scene),
  };
  expect(statuses).toEqual({ send: 200, react: 403, edit: 403, delete: 403 });
});
