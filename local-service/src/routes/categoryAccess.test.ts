import { beforeEach, describe, expect, it } from 'vitest';
import type { SeedServer } from '../control.js';
import { fixtureIds } from '../fixtures.js';
import { defaultMemberPermissions } from '../access/permissions.js';
import type { Permission } from '../access/permissions.js';
import { useLocalService, type Who } from '../testing.js';
import { routeTable } from './table.js';

// A category's rules guard its channels as much as the channels' own do:
// every route on a category passes the same gate as a channel's, a channel
// that leaves its category keeps what the category's rules made of it, and
// what the service answers as a member's permissions is what it enforces.
// Alice owns the server; Bob manages its channels (the manager); Carol
// deletes and arranges channels (a helper); Dave holds only the default role.

const local = useLocalService();
const { call, as } = local;
const { users } = fixtureIds;

const prefix = '7a8b9cad-0e1f-4a2b-8c3d-4e5f6a7b8c';
const ids = {
  server: `${prefix}00`,
  everyone: `${prefix}10`,
  manager: `${prefix}11`,
  helper: `${prefix}12`,
  staff: `${prefix}20`,
  staffOnly: `${prefix}21`,
  vault: `${prefix}22`,
  open: `${prefix}30`,
};

function outpost(): SeedServer {
  const role = (id: string, name: string, position: number, permissions: Permission[]) => ({ id, name, position, colorHex: null, permissions });
  return {
    id: ids.server,
    name: 'Outpost',
    ownerId: users.alice,
    roles: [
      { ...role(ids.everyone, '@everyone', 0, defaultMemberPermissions), isSystemDefault: true },
      role(ids.manager, 'Manager', 2, [...defaultMemberPermissions, 'EditChannels', 'ManageRoles', 'CreateChannels', 'DeleteChannels', 'ManageChannelOrder']),
      role(ids.helper, 'Helper', 1, [...defaultMemberPermissions, 'DeleteChannels', 'ManageChannelOrder']),
    ],
    members: [
      { userId: users.alice },
      { userId: users.bob, roleIds: [ids.manager] },
      { userId: users.carol, roleIds: [ids.helper] },
      { userId: users.dave },
    ],
    channels: [{ id: ids.open, name: 'open', type: 'text', position: 0 }],
    categories: [
      {
        id: ids.staff,
        name: 'Staff',
        position: 1,
        channels: [
          { id: ids.staffOnly, name: 'staff-only', type: 'text', position: 0 },
          { id: ids.vault, name: 'vault', type: 'text', position: 1 },
        ],
      },
    ],
  };
}

const rule = (targetType: 'Everyone' | 'Role' | 'Member', target: string | null, allowPermissions: Permission[], denyPermissions: Permission[] = []) => ({
  targetType,
  targetRoleId: targetType === 'Role' ? target : null,
  targetUserId: targetType === 'Member' ? target : null,
  allowPermissions,
  denyPermissions,
});
const everyoneDenied = rule('Everyone', null, [], ['ViewChannel']);
const managersAllowed = rule('Role', ids.manager, ['ViewChannel']);

async function setRules(path: string, overrides: unknown[]) {
  expect((await call('PUT', `/api/servers/${ids.server}/${path}/permissions`, as('alice', { overrides }))).status).toBe(204);
}

const readStaffOnly = async (who: Who) => (await call('GET', `/api/channels/${ids.staffOnly}/messages`, as(who))).status;

beforeEach(async () => {
  expect((await call('POST', '/__test__/seed', { body: { servers: [outpost()] } })).status).toBe(200);
  expect((await call('POST', `/api/channels/${ids.staffOnly}/messages`, as('alice', { content: 'STAFF SECRET' }))).status).toBe(200);
});

/** The layout the actor sees, with #staff-only moved to the end of the top level. */
async function layoutWithStaffOnlyOnTop(who: Who) {
  const channels = (await call('GET', `/api/servers/${ids.server}/channels`, as(who))).body as Array<{ id: string; categoryId: string | null; position: number }>;
  const categories = (await call('GET', `/api/servers/${ids.server}/channels/categories`, as(who))).body as Array<{ id: string; position: number }>;
  return {
    categories: categories.map(({ id, position }) => ({ id, position })),
    channels: channels.map(({ id, categoryId, position }) => (id === ids.staffOnly ? { id, categoryId: null, position: 10 } : { id, categoryId, position })),
  };
}

describe('a channel hidden by its category, when it leaves the category', () => {
  beforeEach(async () => {
    await setRules(`categories/${ids.staff}`, [everyoneDenied, managersAllowed]);
    // Carol's role is let into #staff-only itself, not into the category.
    await setRules(`channels/${ids.staffOnly}`, [rule('Role', ids.helper, ['ViewChannel'])]);
    expect(await readStaffOnly('dave')).toBe(403);
  });

  const ways = {
    delete: async (who: Who) => (await call('DELETE', `/api/servers/${ids.server}/channels/categories/${ids.staff}`, as(who))).status,
    move: async (who: Who) => (await call('PUT', `/api/servers/${ids.server}/channels/layout`, as(who, await layoutWithStaffOnlyOnTop(who)))).status,
  };

  it.each([
    ['the helper, who cannot see the category, deletes it', 'delete', 'carol', 403],
    ['the manager deletes the category', 'delete', 'bob', 204],
    ['the owner deletes the category', 'delete', 'alice', 204],
    ['the helper, who cannot see the category, moves the channel out in a layout save', 'move', 'carol', 403],
    ['the manager moves the channel out in a layout save', 'move', 'bob', 204],
    ['the owner moves the channel out in a layout save', 'move', 'alice', 204],
  ] as const)('%s (%s, %s): %i, and the plain member still cannot read it', async (_case, way, who: Who, status) => {
    expect(await ways[way](who)).toBe(status);
    expect(await readStaffOnly('dave')).toBe(403);
    const daveHub = await local.hub('dave');
    expect((await daveHub.invoke('JoinChannel', ids.staffOnly)).error).toBeDefined();
    // Whoever could read it before still can: the manager through the copied rule, the helper through the channel's own.
    expect(await readStaffOnly('bob')).toBe(200);
    expect(await readStaffOnly('carol')).toBe(200);
    const channel = (await call('GET', `/api/servers/${ids.server}/channels`, as('alice'))).body.find((entry: { id: string }) => entry.id === ids.staffOnly);
    expect(channel.categoryId).toBe(status === 204 ? null : ids.staff);
  });

  it('refuses a delete by a member who sees the category but not every channel in it', async () => {
    await setRules(`channels/${ids.vault}`, [rule('Role', ids.manager, [], ['ViewChannel'])]);
    const answer = await call('DELETE', `/api/servers/${ids.server}/channels/categories/${ids.staff}`, as('bob'));
    expect(answer).toMatchObject({ status: 403, body: { code: 'channels.forbidden' } });
    expect((await call('GET', `/api/servers/${ids.server}/channels/categories`, as('alice'))).body.map((category: { id: string }) => category.id)).toEqual([ids.staff]);
  });
});

describe('the routes of a category hidden from the caller', () => {
  beforeEach(() => setRules(`categories/${ids.staff}`, [everyoneDenied]));

  const categoryRoutes: Array<[string, string, string, unknown]> = [
    ['reads its rules', 'GET', `categories/${ids.staff}/permissions`, undefined],
    ['replaces its rules', 'PUT', `categories/${ids.staff}/permissions`, { overrides: [] }],
    ['renames it', 'PATCH', `channels/categories/${ids.staff}`, { name: 'Mine now' }],
    ['creates a channel in it', 'POST', 'channels', { name: 'planted', type: 'text', categoryId: ids.staff }],
    ['deletes it', 'DELETE', `channels/categories/${ids.staff}`, undefined],
  ];

  it.each(categoryRoutes)('the manager who cannot see it %s: 403 with the channel routes\' code', async (_case, method, path, body) => {
    const answer = await call(method, `/api/servers/${ids.server}/${path}`, as('bob', body));
    expect(answer).toMatchObject({ status: 403, body: { code: 'channels.forbidden' } });
  });

  it.each(categoryRoutes)('the plain member %s: 403', async (_case, method, path, body) => {
    expect((await call(method, `/api/servers/${ids.server}/${path}`, as('dave', body))).status).toBe(403);
  });

  it.each(categoryRoutes)('the owner %s: done', async (_case, method, path, body) => {
    expect((await call(method, `/api/servers/${ids.server}/${path}`, as('alice', body))).status).toBeLessThan(300);
  });

  it('covers every route that names a category', () => {
    const tested = categoryRoutes.map(([, method, path]) => `${method} /api/servers/{serverId}/${path.replace(ids.staff, '{categoryId}')}`);
    const named = routeTable.filter((route) => route.path.includes('{categoryId}')).map((route) => `${route.method} ${route.path}`);
    expect(named.filter((route) => !tested.includes(route))).toEqual([]);
  });

  it('answers an unknown category 404 before anything else, as an unknown channel', async () => {
    const answer = await call('GET', `/api/servers/${ids.server}/categories/${prefix}99/permissions`, as('bob'));
    expect(answer).toMatchObject({ status: 404, body: { code: 'channels.category_not_found' } });
  });
});

describe('a category hidden from a role', () => {
  beforeEach(() => setRules(`categories/${ids.staff}`, [rule('Role', ids.manager, [], ['ViewChannel'])]));

  const categoryIds = async (who: Who) =>
    ((await call('GET', `/api/servers/${ids.server}/channels/categories`, as(who))).body as Array<{ id: string }>).map((category) => category.id);

  it('is left out of the list of whoever holds the role, and only theirs', async () => {
    expect(await categoryIds('bob')).toEqual([]);
    expect(await categoryIds('dave')).toEqual([ids.staff]);
    expect(await categoryIds('alice')).toEqual([ids.staff]);
  });

  it('is left out of the layout they save, and keeps its place', async () => {
    const channels = (await call('GET', `/api/servers/${ids.server}/channels`, as('bob'))).body as Array<{ id: string; categoryId: string | null; position: number }>;
    expect(channels.map((channel) => channel.id)).toEqual([ids.open]);
    const saved = await call('PUT', `/api/servers/${ids.server}/channels/layout`, as('bob', { categories: [], channels: [{ id: ids.open, categoryId: null, position: 0 }] }));
    expect(saved.status).toBe(204);
    const shown = (await call('GET', `/api/servers/${ids.server}/channels/categories`, as('alice'))).body as Array<{ id: string; position: number }>;
    expect(shown).toMatchObject([{ id: ids.staff, position: 1 }]);
  });
});

describe('read states', () => {
  beforeEach(() => setRules(`categories/${ids.staff}`, [everyoneDenied, managersAllowed]));

  it.each([
    ['the plain member', 'dave', false],
    ['the manager let in by the category', 'bob', true],
    ['the owner', 'alice', true],
  ] as const)('list a hidden channel for %s (%s): %s, however much is posted there, and so does the hub', async (_who, who: Who, listed) => {
    const hub = await local.hub(who);
    await hub.invoke('JoinServer', ids.server);
    await call('POST', `/api/channels/${ids.staffOnly}/messages`, as('alice', { content: 'more secrets' }));
    await call('POST', `/api/channels/${ids.open}/messages`, as('alice', { content: 'for all' }));
    await expect.poll(() => hub.events('NewMessage').some((message) => (message as { content: string }).content === 'for all')).toBe(true);
    expect(hub.events('NewMessage').some((message) => (message as { content: string }).content === 'more secrets')).toBe(listed);
    const states = (await call('GET', `/api/servers/${ids.server}/read-states`, as(who))).body as Array<{ channelId: string }>;
    expect(states.some((entry) => entry.channelId === ids.staffOnly)).toBe(listed);
    expect(states.some((entry) => entry.channelId === ids.open)).toBe(true);
  });
});

describe('effective permissions in a channel', () => {
  const serverWide: Permission[] = ['EditChannels', 'DeleteChannels', 'ManageRoles', 'KickMembers', 'BanMembers'];

  beforeEach(() =>
    setRules(`channels/${ids.open}`, [rule('Member', users.dave, serverWide), rule('Member', users.bob, [], serverWide), rule('Member', users.carol, [], ['SendMessages'])]),
  );

  const effective = async (who: Who) =>
    ((await call('GET', `/api/servers/${ids.server}/channels`, as(who))).body as Array<{ id: string; effectivePermissions: Permission[] }>).find((entry) => entry.id === ids.open)!.effectivePermissions;

  it.each([
    ['the plain member, whom a channel rule "allows" server-wide permissions', 'dave', false],
    ['the manager, whom a channel rule "denies" those he holds server-wide', 'bob', true],
    ['the owner', 'alice', true],
  ] as const)('are what the routes enforce, for %s (%s)', async (_who, who: Who, mayManage) => {
    const shown = await effective(who);
    for (const permission of ['EditChannels', 'DeleteChannels', 'ManageRoles'] as const) expect(shown.includes(permission)).toBe(mayManage);
    const edit = await call('PATCH', `/api/servers/${ids.server}/channels/${ids.open}`, as(who, { name: 'open' }));
    expect(edit.status < 300).toBe(shown.includes('EditChannels'));
    const rules = await call('GET', `/api/servers/${ids.server}/channels/${ids.open}/permissions`, as(who));
    expect(rules.status < 300).toBe(shown.includes('EditChannels') || shown.includes('ManageRoles'));
    expect(shown.includes('KickMembers')).toBe(who === 'alice');
    expect(shown.includes('BanMembers')).toBe(who === 'alice');
  });

  it('still follow a channel rule on what is done in the channel: the helper denied writing cannot write', async () => {
    expect(await effective('carol')).not.toContain('SendMessages');
    expect((await call('POST', `/api/channels/${ids.open}/messages`, as('carol', { content: 'hi' }))).status).toBe(403);
    expect(await effective('dave')).toContain('SendMessages');
  });

  it('leave the delete to whoever may delete server-wide', async () => {
    expect((await call('DELETE', `/api/servers/${ids.server}/channels/${ids.open}`, as('dave'))).status).toBe(403);
    expect((await call('DELETE', `/api/servers/${ids.server}/channels/${ids.open}`, as('bob'))).status).toBe(204);
  });
});
