import { describe, expect, it } from 'vitest';
import { fixtureIds } from '../fixtures.js';
import { socialFixtureIds } from '../socialFixtures.js';
import { useLocalService, type Who } from '../testing.js';

const { call, as, published } = useLocalService();

const { alice, bob, carol } = fixtureIds.users;
const { lounge, studyHall } = fixtureIds.servers;
const { welcome, general, random, lobby, archive, homework } = socialFixtureIds.channels;
const { chat, voice } = fixtureIds.loungeCategories;

const layoutPath = `/api/servers/${lounge}/channels/layout`;

/** welcome moves into Chat, after archive; Voice becomes the first top-level entry. */
const moved = {
  categories: [
    { id: chat, position: 1 },
    { id: voice, position: 0 },
  ],
  channels: [
    { id: welcome, categoryId: chat, position: 3 },
    { id: general, categoryId: chat, position: 0 },
    { id: random, categoryId: chat, position: 1 },
    { id: archive, categoryId: chat, position: 2 },
    { id: lobby, categoryId: voice, position: 0 },
  ],
};

async function loungeLayout(who: Who = 'alice') {
  const channels = (await call('GET', `/api/servers/${lounge}/channels`, as(who))).body as Array<{ id: string; categoryId: string | null; position: number }>;
  const categories = (await call('GET', `/api/servers/${lounge}/channels/categories`, as(who))).body as Array<{ id: string; position: number }>;
  return {
    categories: categories.map(({ id, position }) => ({ id, position })),
    channels: channels.map(({ id, categoryId, position }) => ({ id, categoryId, position })),
  };
}

describe('replacing the channel layout', () => {
  it('stores every position, answers without a body, and tells every member, the one who saved included', async () => {
    const before = await loungeLayout();
    const answer = await call('PUT', layoutPath, { ...as('alice'), body: moved });
    expect(answer.status).toBe(204);
    expect(answer.body).toBeUndefined();

    const after = await loungeLayout('bob');
    expect(after.categories).toEqual(expect.arrayContaining(moved.categories));
    expect(after.channels).toEqual(expect.arrayContaining(moved.channels));
    expect(after).not.toEqual(before);
    // The service hands channels out as the sidebar shows them: Voice first, then Chat.
    expect(after.channels.map((channel) => channel.id)).toEqual([lobby, general, random, archive, welcome]);

    expect(published).toEqual([{ target: 'ChannelLayoutChanged', payload: { serverId: lounge }, audience: { userIds: [alice, bob, carol] } }]);
  });

  it('refuses members without the permission to arrange channels, and strangers', async () => {
    expect(await call('PUT', layoutPath, { ...as('bob'), body: moved })).toMatchObject({ status: 403, body: { code: 'channels.layout_forbidden' } });
    // Bob owns the Study Hall, where alice is a plain member.
    const study = { categories: [], channels: [{ id: homework, categoryId: null, position: 0 }] };
    expect((await call('PUT', `/api/servers/${studyHall}/channels/layout`, { ...as('alice'), body: study })).status).toBe(403);
    expect((await call('PUT', layoutPath, { ...as('dave'), body: moved })).status).toBe(404);
    expect(published).toEqual([]);
  });

  const { categories, channels } = moved;
  it.each([
    ['a channel left out', { categories, channels: channels.slice(1) }],
    ['a category left out', { categories: categories.slice(1), channels }],
    ['a channel listed twice', { categories, channels: [...channels, channels[0]] }],
    ['a channel of another server', { categories, channels: [...channels, { id: homework, categoryId: null, position: 9 }] }],
    ['a category that is not the server’s', { categories, channels: [{ ...channels[0], categoryId: 'bd5e6f7a-0000-4000-8000-000000000000' }, ...channels.slice(1)] }],
    ['a negative position', { categories, channels: [{ ...channels[0], position: -1 }, ...channels.slice(1)] }],
    ['a fractional position', { categories: [{ id: chat, position: 0.5 }, categories[1]], channels }],
    ['a missing category id', { categories, channels: [{ id: welcome, position: 0 }, ...channels.slice(1)] }],
    ['no channel list', { categories }],
  ])('refuses %s and keeps the old layout whole', async (_case, body) => {
    const before = await loungeLayout();
    expect(await call('PUT', layoutPath, { ...as('alice'), body })).toMatchObject({ status: 400, body: { code: 'channels.layout_invalid' } });
    expect(await loungeLayout()).toEqual(before);
    expect(published).toEqual([]);
  });

  describe('with a channel the arranger cannot see', () => {
    const hideArchive = () =>
      call('PUT', `/api/servers/${lounge}/channels/${archive}/permissions`, {
        ...as('alice'),
        body: { overrides: [{ targetType: 'Everyone', targetRoleId: null, targetUserId: null, allowPermissions: [], denyPermissions: ['ViewChannel'] }] },
      });
    const mayArrange = async () => {
      const role = (await call('GET', `/api/servers/${lounge}/roles`, as('alice'))).body.find((entry: { id: string }) => entry.id === fixtureIds.loungeRoles.moderator);
      expect((await call('PATCH', `/api/servers/${lounge}/roles/${role.id}`, { ...as('alice'), body: { permissions: [...role.permissions, 'ManageChannelOrder'] } })).status).toBe(200);
    };
    const visible = { categories, channels: channels.filter((channel) => channel.id !== archive) };

    it('takes a layout of the visible channels from a moderator and keeps the hidden one where it was', async () => {
      await mayArrange();
      await hideArchive();
      const before = (await loungeLayout()).channels.find((channel) => channel.id === archive);
      published.length = 0;
      expect((await call('PUT', layoutPath, { ...as('bob'), body: visible })).status).toBe(204);
      const after = await loungeLayout();
      expect(after.channels).toEqual(expect.arrayContaining(visible.channels));
      expect(after.channels.find((channel) => channel.id === archive)).toEqual(before);
      expect(published.map((event) => event.target)).toEqual(['ChannelLayoutChanged']);
    });

    it.each([
      ['a moderator naming the hidden channel', 'bob', moved],
      ['the owner, who sees it, leaving it out', 'alice', visible],
    ] as const)('refuses %s', async (_case, who, body) => {
      await mayArrange();
      await hideArchive();
      const before = await loungeLayout();
      expect(await call('PUT', layoutPath, { ...as(who), body })).toMatchObject({ status: 400, body: { code: 'channels.layout_invalid' } });
      expect(await loungeLayout()).toEqual(before);
    });
  });

  it('fails on request through the failure control, changing nothing', async () => {
    const before = await loungeLayout();
    await call('POST', '/__test__/fail-next', { body: { method: 'PUT', path: '/api/servers/{serverId}/channels/layout', status: 500 } });
    expect((await call('PUT', layoutPath, { ...as('alice'), body: moved })).status).toBe(500);
    expect(await loungeLayout()).toEqual(before);
    expect((await call('PUT', layoutPath, { ...as('alice'), body: moved })).status).toBe(204);
  });
});

describe('the order of the channel list', () => {
  const names: Record<string, string> = { [welcome]: 'welcome', [general]: 'general', [random]: 'random', [archive]: 'archive', [lobby]: 'Lobby' };
  /** Positions as [welcome, general, random, archive, Lobby] with each one's category, and [Chat, Voice]. */
  type Place = [categoryId: string | null, position: number];
  const layoutOf = (places: Place[], [chatAt, voiceAt]: [number, number]) => ({
    categories: [
      { id: chat, position: chatAt },
      { id: voice, position: voiceAt },
    ],
    channels: [welcome, general, random, archive, lobby].map((id, index) => {
      const [categoryId, position] = places[index]!;
      return { id, categoryId, position };
    }),
  });

  it.each<[string, Place[], [number, number], string[]]>([
    [
      'the demo layout: the loose channel, then each category',
      [[null, 0], [chat, 0], [chat, 1], [chat, 2], [voice, 0]],
      [1, 2],
      ['welcome', 'general', 'random', 'archive', 'Lobby'],
    ],
    [
      'a category with higher channel positions before a loose channel',
      [[null, 1], [chat, 5], [chat, 6], [chat, 7], [voice, 0]],
      [0, 2],
      ['general', 'random', 'archive', 'welcome', 'Lobby'],
    ],
    [
      'the voice category first, a loose channel between the categories',
      [[null, 4], [chat, 0], [chat, 1], [chat, 2], [voice, 3]],
      [5, 2],
      ['Lobby', 'welcome', 'general', 'random', 'archive'],
    ],
    [
      'a moved channel last in its category',
      [[chat, 3], [chat, 0], [chat, 1], [chat, 2], [voice, 0]],
      [1, 0],
      ['Lobby', 'general', 'random', 'archive', 'welcome'],
    ],
    [
      'equal positions, by id as the sidebar breaks ties',
      [[null, 0], [chat, 0], [chat, 0], [chat, 0], [voice, 0]],
      [0, 0],
      ['welcome', 'general', 'random', 'archive', 'Lobby'],
    ],
  ])('lists the channels as the sidebar shows them: %s', async (_case, places, categoryPositions, expected) => {
    expect((await call('PUT', layoutPath, { ...as('alice'), body: layoutOf(places, categoryPositions) })).status).toBe(204);
    const listed = (await call('GET', `/api/servers/${lounge}/channels`, as('bob'))).body as Array<{ id: string }>;
    expect(listed.map((channel) => names[channel.id])).toEqual(expected);
  });
});
