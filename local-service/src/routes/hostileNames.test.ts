import { describe, expect, it } from 'vitest';
import { fixtureIds } from '../fixtures.js';
import { socialFixtureIds } from '../socialFixtures.js';
import { useLocalService } from '../testing.js';

// Names people set are shown to others, so none may hold what makes a name
// read other than it is written or break the text around it. Letters of
// right-to-left scripts stay names like any other.

const { call, as } = useLocalService();
const { lounge } = fixtureIds.servers;
const { chat } = fixtureIds.loungeCategories;
const { moderator } = fixtureIds.loungeRoles;
const { general } = socialFixtureIds.channels;
const { weekend } = socialFixtureIds.conversations;

const routes: Array<[string, string, string, (name: string) => Record<string, unknown>]> = [
  ['a display name', 'PATCH', '/api/users/me', (name) => ({ displayName: name })],
  ['a new server', 'POST', '/api/servers', (name) => ({ name })],
  ['a server', 'PATCH', `/api/servers/${lounge}`, (name) => ({ name })],
  ['a new channel', 'POST', `/api/servers/${lounge}/channels`, (name) => ({ name, type: 'text' })],
  ['a channel', 'PATCH', `/api/servers/${lounge}/channels/${general}`, (name) => ({ name })],
  ['a new category', 'POST', `/api/servers/${lounge}/channels/categories`, (name) => ({ name })],
  ['a category', 'PATCH', `/api/servers/${lounge}/channels/categories/${chat}`, (name) => ({ name })],
  ['a role', 'PATCH', `/api/servers/${lounge}/roles/${moderator}`, (name) => ({ name })],
  ['a new group', 'POST', '/api/conversations/group', (name) => ({ name, memberUserIds: [fixtureIds.users.bob] })],
  ['a group', 'PATCH', `/api/conversations/${weekend}`, (name) => ({ name })],
];

const hostile: Array<[string, string]> = [
  ['a right-to-left override', 'e\u202Elive'],
  ['a left-to-right embedding', 'a\u202Ab'],
  ['a right-to-left isolate', 'a\u2067b\u2069'],
  ['a first-strong isolate', '\u2068ab'],
  ['a right-to-left mark', 'ab\u200F'],
  ['a left-to-right mark', '\u200Eab'],
  ['a NUL', 'a\u0000b'],
  ['a bell', 'a\u0007b'],
  ['a line break inside', 'a\nb'],
  ['a delete', 'a\u007Fb'],
  ['a C1 control', 'a\u0085b'],
  ['a lone high surrogate', 'a\uD83Db'],
  ['a lone low surrogate', 'a\uDE00b'],
];

const fine: Array<[string, string]> = [
  ['Arabic letters', 'مرحبا'],
  ['Hebrew letters', 'שלום עולם'],
  ['Latin and Arabic together', 'Ali علي'],
  ['an emoji (a surrogate pair)', 'party 🎉'],
  ['Turkish letters', 'Işık Çağ'],
];

describe.each(routes)('the name of %s (%s %s)', (_what, method, path, bodyOf) => {
  it.each(hostile)('refuses %s', async (_case, name) => {
    const answer = await call(method, path, as('alice', bodyOf(name)));
    expect(answer.status).toBe(400);
    expect(answer.body).toMatchObject({ code: 'request.name_characters_invalid', message: expect.any(String) });
  });

  it.each(fine)('keeps %s', async (_case, name) => {
    const answer = await call(method, path, as('alice', bodyOf(name)));
    expect(answer.status).toBeLessThan(300);
  });
});

it('refuses a hostile display name at registration too', async () => {
  const answer = await call('POST', '/api/auth/register', {
    body: { username: 'mallory', displayName: 'e\u202Elive', email: 'mallory@example.com', password: 'mallory-password', acceptedLegalDocuments: [] },
  });
  expect(answer.body?.code).toBe('request.name_characters_invalid');
});
