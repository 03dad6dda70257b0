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
  ['an Arabic letter mark', 'ab\u061C'],
  ['a line separator', 'a\u2028b'],
  ['a paragraph separator', 'a\u2029b'],
  ['tag characters hiding text', 'ok\u{E0069}\u{E0067}\u{E006E}'],
  ['a cancel tag alone', 'ok\u{E007F}'],
  ['only zero-width spaces', '\u200B\u200B'],
  ['only a zero-width joiner', '\u200D'],
  ['only word joiners', '\u2060\u2060'],
  ['a byte-order mark between zero-width spaces', '\u200B\uFEFF\u200B'],
  ['only a Hangul filler', '\u3164'],
  ['only soft hyphens', '\u00AD\u00AD'],
  ['only invisible characters of every kind', '\u200B\u200D\u2060\uFEFF\u3164\u00AD'],
  ['interlinear annotation characters', '\uFFF9x\uFFFB'],
  ['an annotation separator', 'a\uFFFAb'],
  ['a noncharacter alone', '\uFFFF'],
  ['a noncharacter among letters', 'a\uFDD0b'],
  ['a noncharacter of another plane', 'a\u{10FFFE}b'],
  ['only private-use characters', '\uE000\uE000'],
  ['only private-use characters of the supplementary planes', '\u{F0000}\u{100000}'],
];

const fine: Array<[string, string]> = [
  ['Arabic letters', 'مرحبا'],
  ['Hebrew letters', 'שלום עולם'],
  ['Latin and Arabic together', 'Ali علي'],
  ['an emoji (a surrogate pair)', 'party 🎉'],
  ['Turkish letters', 'Işık Çağ'],
  ['Persian with a zero-width non-joiner', 'می\u200Cخواهم'],
  ['an emoji sequence joined by zero-width joiners', 'family 👨\u200D👩\u200D👧'],
  ['an emoji with a skin tone', 'wave 👋🏽'],
  ['a subdivision flag (an emoji tag sequence)', 'go 🏴\u{E0067}\u{E0062}\u{E0073}\u{E0063}\u{E0074}\u{E007F}'],
  ['a soft hyphen inside a word', 'co\u00ADop'],
  ['a private-use character beside letters', 'ab\uE000'],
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

// A topic is shown as a label too: the character rule holds there (a topic may be left empty).
describe.each([
  ['a new channel', 'POST', `/api/servers/${lounge}/channels`, (topic: string) => ({ name: 'topical', type: 'text', topic })],
  ['a channel', 'PATCH', `/api/servers/${lounge}/channels/${general}`, (topic: string) => ({ name: 'general', topic })],
] as const)('the topic of %s (%s %s)', (_what, method, path, bodyOf) => {
  it.each([
    ['a NUL', 'a\u0000b'],
    ['an escape sequence', 'red \u001b[31malert\u001b[0m'],
    ['a right-to-left override', 'e\u202Elive'],
    ['a lone high surrogate', 'a\uD83Db'],
    ['a lone low surrogate', 'a\uDE00b'],
    ['a line separator', 'a\u2028b'],
    ['an Arabic letter mark', 'ab\u061C'],
    ['interlinear annotations hiding text', 'a\uFFF9hidden\uFFFBb'],
    ['a noncharacter', 'a\uFFFEb'],
  ])('refuses %s', async (_case, topic) => {
    const answer = await call(method, path, as('alice', bodyOf(topic)));
    expect(answer).toMatchObject({ status: 400, body: { code: 'channels.topic_invalid' } });
  });

  it.each([
    ['Arabic letters', 'مرحبا بالجميع'],
    ['Persian with a zero-width non-joiner', 'می\u200Cخواهم'],
    ['an emoji sequence', 'family 👨\u200D👩\u200D👧'],
  ])('keeps %s', async (_case, topic) => {
    const answer = await call(method, path, as('alice', bodyOf(topic)));
    expect(answer.status).toBeLessThan(300);
    expect(answer.body.topic).toBe(topic);
  });
});
