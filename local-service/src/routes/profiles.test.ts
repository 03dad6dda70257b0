import { describe, expect, it } from 'vitest';
import { fixtureIds } from '../fixtures.js';
import { socialFixtureIds } from '../socialFixtures.js';
import { useLocalService } from '../testing.js';

const { call, as } = useLocalService();

const { alice, bob, carol } = fixtureIds.users;
const { lounge, studyHall } = fixtureIds.servers;

describe('user profiles', () => {
  it('gives a friend their friendship, direct conversation and the servers both are in', async () => {
    const answer = (await call('GET', `/api/users/${bob}/profile`, as('alice'))).body;
    expect(answer).toMatchObject({
      userId: bob,
      username: 'bob',
      displayName: 'Bob',
      isCurrentUser: false,
      isBot: false,
      isFriend: true,
      friendsSince: expect.any(String),
      directConversationId: socialFixtureIds.conversations.aliceBob,
      mutualFriends: [],
    });
    expect(answer.mutualServers).toEqual([
      { serverId: lounge, name: 'Quorvel Lounge', iconUrl: null, memberCount: 3 },
      { serverId: studyHall, name: 'Study Hall', iconUrl: null, memberCount: 2 },
    ]);
  });

  it('tells a stranger apart, with the friends both share', async () => {
    // Carol's only request to Alice is still pending; Bob is Alice's friend, not Carol's.
    const answer = (await call('GET', `/api/users/${carol}/profile`, as('alice'))).body;
    expect(answer).toMatchObject({ isFriend: false, friendsSince: null, directConversationId: null, mutualFriends: [] });
    expect(answer.mutualServers.map((server: { serverId: string }) => server.serverId)).toEqual([lounge]);

    const seeded = await call('POST', '/__test__/seed', {
      body: { users: [{ username: 'helper', password: 'helper-password', isBot: true }] },
    });
    const botId = seeded.body.users[0].id;
    expect((await call('GET', `/api/users/${botId}/profile`, as('alice'))).body).toMatchObject({ isBot: true, mutualServers: [] });
  });

  it('lists the user\u2019s own servers and friends on their own profile', async () => {
    const answer = (await call('GET', `/api/users/${alice}/profile`, as('alice'))).body;
    expect(answer).toMatchObject({ isCurrentUser: true, isFriend: false, directConversationId: null });
    expect(answer.mutualServers).toHaveLength(2);
    expect(answer.mutualFriends).toEqual([{ userId: bob, username: 'bob', displayName: 'Bob', avatarUrl: null }]);
  });

  it('answers 404 for an unknown user', async () => {
    expect(await call('GET', '/api/users/00000000-0000-4000-8000-000000000000/profile', as('alice'))).toMatchObject({
      status: 404,
      body: { code: 'users.user_not_found' },
    });
  });
});

describe('private notes', () => {
  it('keeps each writer\u2019s note to themselves, trimmed, and clears it with an empty text', async () => {
    expect((await call('GET', `/api/users/${bob}/note`, as('alice'))).body).toEqual({ content: null });
    expect((await call('PUT', `/api/users/${bob}/note`, { ...as('alice'), body: { content: '  plays bass  ' } })).body).toEqual({
      content: 'plays bass',
    });
    expect((await call('GET', `/api/users/${bob}/note`, as('alice'))).body).toEqual({ content: 'plays bass' });
    // Another writer sees only their own note about the same person.
    expect((await call('GET', `/api/users/${bob}/note`, as('carol'))).body).toEqual({ content: null });
    // A note about oneself is allowed.
    await call('PUT', `/api/users/${alice}/note`, { ...as('alice'), body: { content: 'call mum' } });
    expect((await call('GET', `/api/users/${alice}/note`, as('alice'))).body).toEqual({ content: 'call mum' });

    await call('PUT', `/api/users/${bob}/note`, { ...as('alice'), body: { content: '   ' } });
    expect((await call('GET', `/api/users/${bob}/note`, as('alice'))).body).toEqual({ content: null });
  });

  it.each([
    ['a text over 512 characters', { content: 'x'.repeat(513) }, 400],
    ['a content that is no text', { content: 42 }, 400],
  ])('refuses %s', async (_name, body, status) => {
    expect((await call('PUT', `/api/users/${bob}/note`, { ...as('alice'), body })).status).toBe(status);
    expect((await call('GET', `/api/users/${bob}/note`, as('alice'))).body).toEqual({ content: null });
  });

  it('accepts 512 characters once trimmed, and refuses notes about unknown users', async () => {
    const long = ` ${'y'.repeat(512)} `;
    expect((await call('PUT', `/api/users/${bob}/note`, { ...as('alice'), body: { content: long } })).body.content).toHaveLength(512);
    expect((await call('GET', '/api/users/00000000-0000-4000-8000-000000000000/note', as('alice'))).status).toBe(404);
  });
});
