import { describe, expect, it } from 'vitest';
import { fixtureIds } from '../fixtures.js';
import { socialFixtureIds } from '../socialFixtures.js';
import { useLocalService } from '../testing.js';

const { call, as, published } = useLocalService();

const { bob } = fixtureIds.users;
const { lounge, studyHall } = fixtureIds.servers;
const { welcome, general, lobby, homework } = socialFixtureIds.channels;
const { chat, voice } = fixtureIds.loungeCategories;
const { moderator } = fixtureIds.loungeRoles;

const api = `/api/servers/${lounge}`;
const layoutEvents = () => published.filter((event) => event.target === 'ChannelLayoutChanged');

async function loungeChannels() {
  return (await call('GET', `${api}/channels`, as('alice'))).body as Array<{ id: string; name: string; topic: string | null; categoryId: string | null; position: number; type: string }>;
}

describe('channels and categories', () => {
  it('creates a channel at the end of its category, trimmed, and tells every member', async () => {
    const created = await call('POST', `${api}/channels`, as('alice', { name: '  standup ', topic: '   ', type: 'voice', categoryId: chat }));
    expect(created.status).toBe(200);
    expect(created.body).toMatchObject({ name: 'standup', topic: null, type: 'voice', categoryId: chat, position: 3, serverId: lounge });
    expect(layoutEvents()).toEqual([expect.objectContaining({ payload: { serverId: lounge }, audience: { userIds: expect.arrayContaining([bob]) } })]);

    const top = await call('POST', `${api}/channels`, as('alice', { name: 'news', topic: null, type: 'text', categoryId: null }));
    // The top level shares one sequence with the categories (welcome 0, Chat 1, Voice 2).
    expect(top.body.position).toBe(3);
    const category = await call('POST', `${api}/channels/categories`, as('alice', { name: ' Games ' }));
    expect(category.body).toMatchObject({ name: 'Games', position: 4, serverId: lounge });
  });

  it.each([
    ['a blank name', { name: '   ', type: 'text', categoryId: null }, 400, 'channels.name_required'],
    ['an unknown type', { name: 'x', type: 'stage', categoryId: null }, 400, 'channels.type_invalid'],
    ['a topic over 120 characters', { name: 'x', type: 'text', topic: 'y'.repeat(121), categoryId: null }, 400, 'channels.topic_too_long'],
    ['a category of another server', { name: 'x', type: 'text', categoryId: 'nope' }, 404, 'channels.category_not_found'],
  ])('refuses %s', async (_what, body, status, code) => {
    const answer = await call('POST', `${api}/channels`, as('alice', body));
    expect([answer.status, answer.body.code]).toEqual([status, code]);
    expect(layoutEvents()).toEqual([]);
  });

  it('lets only the permitted change channels, and outsiders learn nothing', async () => {
    expect((await call('POST', `${api}/channels`, as('bob', { name: 'x', type: 'text', categoryId: null }))).status).toBe(403);
    expect((await call('PATCH', `${api}/channels/${general}`, as('carol', { name: 'x', topic: null }))).status).toBe(403);
    expect((await call('DELETE', `${api}/channels/categories/${chat}`, as('bob'))).status).toBe(403);
    expect((await call('PATCH', `${api}/channels/${general}`, as('dave', { name: 'x', topic: null }))).status).toBe(404);
    // A channel of another server is not this server's.
    expect((await call('PATCH', `${api}/channels/${homework}`, as('alice', { name: 'x', topic: null }))).status).toBe(404);
  });

  it('renames a channel and its topic, and a category', async () => {
    const channel = await call('PATCH', `${api}/channels/${general}`, as('alice', { name: ' talk ', topic: ' Say hi ' }));
    expect(channel.body).toMatchObject({ id: general, name: 'talk', topic: 'Say hi' });
    const category = await call('PATCH', `${api}/channels/categories/${chat}`, as('alice', { name: 'Talk' }));
    expect(category.body).toMatchObject({ id: chat, name: 'Talk' });
    expect(layoutEvents()).toHaveLength(2);
  });

  it('deletes a category but keeps its channels at the end of the top level, in order', async () => {
    expect((await call('DELETE', `${api}/channels/categories/${chat}`, as('alice'))).status).toBe(204);
    const channels = await loungeChannels();
    const top = channels.filter((channel) => channel.categoryId === null).map((channel) => [channel.name, channel.position]);
    expect(top).toEqual([
      ['welcome', 0],
      ['general', 3],
      ['random', 4],
      ['archive', 5],
    ]);
    expect((await call('DELETE', `${api}/channels/${lobby}`, as('alice'))).status).toBe(204);
    expect((await loungeChannels()).some((channel) => channel.id === lobby)).toBe(false);
    expect((await call('DELETE', `${api}/channels/${lobby}`, as('alice'))).status).toBe(404);
  });
});

describe('permission overrides', () => {
  const rules = [
    { targetType: 'Everyone', targetRoleId: null, targetUserId: null, allowPermissions: [], denyPermissions: ['SendMessages'] },
    { targetType: 'Role', targetRoleId: moderator, targetUserId: null, allowPermissions: ['SendMessages', 'SendMessages'], denyPermissions: [] },
    { targetType: 'Member', targetRoleId: null, targetUserId: bob, allowPermissions: [], denyPermissions: ['Connect'] },
  ];

  it.each([
    ['channel', `${api}/channels/${welcome}/permissions`],
    ['category', `${api}/categories/${voice}/permissions`],
  ])('reads and replaces the rules of a %s', async (_what, path) => {
    expect((await call('GET', path, as('alice'))).body).toEqual([]);
    expect((await call('PUT', path, as('alice', { overrides: rules }))).status).toBe(204);
    const stored = (await call('GET', path, as('alice'))).body;
    expect(stored.map(({ id, ...rule }: { id: string }) => (expect(id).toEqual(expect.any(String)), rule))).toEqual([
      rules[0],
      { ...rules[1], allowPermissions: ['SendMessages'] },
      rules[2],
    ]);
    expect(layoutEvents()).toHaveLength(1);
    expect((await call('PUT', path, as('alice', { overrides: [] }))).status).toBe(204);
    expect((await call('GET', path, as('alice'))).body).toEqual([]);
  });

  it('keeps the two path forms apart', async () => {
    expect((await call('GET', `${api}/categories/${welcome}/permissions`, as('alice'))).status).toBe(404);
    expect((await call('GET', `${api}/channels/${chat}/permissions`, as('alice'))).status).toBe(404);
  });

  it.each([
    ['a permission in both lists', { ...rules[0], allowPermissions: ['Speak'], denyPermissions: ['Speak'] }],
    ['an unknown permission', { ...rules[0], allowPermissions: ['Fly'] }],
    ['a role of no one', { ...rules[1], targetRoleId: 'nope' }],
    ['a member who is not one', { ...rules[2], targetUserId: fixtureIds.users.dave }],
  ])('refuses %s and keeps the stored rules', async (_what, rule) => {
    const path = `${api}/channels/${welcome}/permissions`;
    await call('PUT', path, as('alice', { overrides: [rules[0]] }));
    const answer = await call('PUT', path, as('alice', { overrides: [rules[2], rule] }));
    expect([answer.status, answer.body.code]).toEqual([400, 'channels.overrides_invalid']);
    expect((await call('GET', path, as('alice'))).body).toHaveLength(1);
  });

  it('refuses two rules for one target, and editors only', async () => {
    const path = `${api}/channels/${welcome}/permissions`;
    expect((await call('PUT', path, as('alice', { overrides: [rules[2], rules[2]] }))).status).toBe(400);
    expect((await call('PUT', path, as('bob', { overrides: [] }))).status).toBe(403);
    expect((await call('GET', path, as('carol'))).status).toBe(403);
  });
});

describe('creating invites', () => {
  it('makes a day-long invite by default, and one that someone can join with', async () => {
    const created = await call('POST', `${api}/invites`, as('bob', { expiresInHours: 24, isUnlimited: false }));
    expect(created.status).toBe(200);
    const { expiresAt, createdAt } = created.body;
    expect(Date.parse(expiresAt) - Date.parse(createdAt)).toBe(24 * 3_600_000);
    expect(created.body).toMatchObject({ maxUses: null, useCount: 0, creatorDisplayName: 'Bob' });
    // Shown in capitals, so its case must not matter.
    expect(created.body.code).toMatch(/^[A-HJ-NP-Z2-9]{8}$/);
    const joined = await call('POST', `/api/invites/${created.body.code}/join`, as('dave'));
    expect(joined.body).toMatchObject({ id: lounge });
    expect((await call('POST', `/api/servers/${studyHall}/invites`, as('dave'))).status).toBe(404);
  });

  it('keeps permanent invites to those who manage invites, and honours use limits', async () => {
    const permanent = { expiresInHours: null, isUnlimited: true };
    expect((await call('POST', `${api}/invites`, as('bob', permanent))).body.code).toBe('invites.permanent_forbidden');
    const mine = await call('POST', `${api}/invites`, as('alice', { ...permanent, maxUses: 1 }));
    expect(mine.body).toMatchObject({ expiresAt: null, maxUses: 1 });
    expect((await call('POST', `/api/invites/${mine.body.code}/join`, as('dave'))).status).toBe(200);
    expect((await call('POST', `${api}/invites`, as('alice', { expiresInHours: 0 }))).body.code).toBe('invites.expiry_invalid');
    expect((await call('POST', `${api}/invites`, as('alice', { maxUses: -2 }))).body.code).toBe('invites.max_uses_invalid');
  });
});
