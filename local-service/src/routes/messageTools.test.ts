import { describe, expect, it } from 'vitest';
import { fixtureIds } from '../fixtures.js';
import { socialFixtureIds } from '../socialFixtures.js';
import { useLocalService } from '../testing.js';
import { searchFold } from './messageTools.js';

// Who reacted, moderators' removals, search pages and reports against the local service.

const { call, as, published } = useLocalService();

const { alice, bob, carol } = fixtureIds.users;
const { random } = socialFixtureIds.channels;
const { aliceBob } = socialFixtureIds.conversations;

type Who = 'alice' | 'bob' | 'carol';
const post = async (who: Who, content: string): Promise<string> =>
  (await call('POST', `/api/channels/${random}/messages`, as(who, { content }))).body.id;
const messagePath = (id: string) => `/api/channels/${random}/messages/${id}`;
const react = (who: Who, id: string, unicodeEmoji: string) => call('PUT', `${messagePath(id)}/reactions/me`, as(who, { unicodeEmoji }));
const reactionEvents = () => published.filter((event) => event.target === 'MessageReactionUpdated');

describe('reaction details', () => {
  it('lists who reacted with the named emoji, marking the viewer', async () => {
    const id = await post('carol', 'react to me');
    await react('alice', id, '🔥');
    await react('bob', id, '🔥');
    await react('bob', id, '👍');
    const answer = await call('GET', `${messagePath(id)}/reactions/details?unicodeEmoji=${encodeURIComponent('🔥')}`, as('bob'));
    expect(answer.body).toEqual({
      reactions: [
        expect.objectContaining({
          unicodeEmoji: '🔥',
          count: 2,
          reactedByCurrentUser: true,
          users: [
            { userId: alice, displayName: 'Alice', username: 'alice', avatarUrl: null, isCurrentUser: false },
            { userId: bob, displayName: 'Bob', username: 'bob', avatarUrl: null, isCurrentUser: true },
          ],
        }),
      ],
    });
  });
});

describe('moderators and reactions', () => {
  it('a member with ManageReactions removes another’s reaction and clears all, each raising the event', async () => {
    const id = await post('carol', 'noisy');
    await react('bob', id, '🔥');
    await react('carol', id, '🔥');
    published.length = 0;
    const removed = await call('DELETE', `${messagePath(id)}/reactions/users/${bob}`, as('alice', { unicodeEmoji: '🔥' }));
    expect(removed.body.reactions).toEqual([expect.objectContaining({ count: 1, reactedByCurrentUser: false })]);
    // Each viewer's payload is built when it is sent: read it before the next change.
    expect(reactionEvents().map((event) => event.payload(carol).reactions)).toEqual([[expect.objectContaining({ count: 1, reactedByCurrentUser: true })]]);
    expect((await call('DELETE', `${messagePath(id)}/reactions`, as('alice'))).status).toBe(204);
    expect(reactionEvents().map((event) => event.payload(carol))).toEqual([
      expect.anything(),
      { channelId: random, messageId: id, reactions: [] },
    ]);
  });

  it.each([
    ['another’s reaction', 'DELETE', (id: string) => `${messagePath(id)}/reactions/users/${carol}`, { unicodeEmoji: '🔥' }],
    ['every reaction', 'DELETE', (id: string) => `${messagePath(id)}/reactions`, undefined],
  ])('refuses to take away %s without ManageReactions, and raises nothing', async (_name, method, path, body) => {
    const id = await post('alice', 'mine');
    await react('carol', id, '🔥');
    published.length = 0;
    expect(await call(method, path(id), as('bob', body))).toMatchObject({ status: 403, body: { code: 'messages.operation_forbidden' } });
    expect(reactionEvents()).toEqual([]);
  });
});

describe('reaction keys', () => {
  const places = [
    ['a channel', async () => messagePath(await post('alice', 'react to me'))],
    ['a conversation', async () => `/api/conversations/${aliceBob}/messages/${(await call('POST', `/api/conversations/${aliceBob}/messages`, as('alice', { content: 'react to me' }))).body.id}`],
  ] as const;
  const kept = [
    ['a face', '\u{1F600}'],
    ['a text-default emoji asking for emoji presentation', '\u2764\uFE0F'],
    ['a keycap', '1\uFE0F\u20E3'],
    ['a flag', '\u{1F1F9}\u{1F1F7}'],
    ['a subdivision flag', '\u{1F3F4}\u{E0067}\u{E0062}\u{E0065}\u{E006E}\u{E0067}\u{E007F}'],
    ['a skin tone', '\u{1F44D}\u{1F3FD}'],
    ['a joined sequence', '\u{1F469}\u200D\u{1F4BB}'],
    ['a family of four', '\u{1F468}\u200D\u{1F469}\u200D\u{1F467}\u200D\u{1F466}'],
  ];
  const refused = [
    ['a word turned around', 'evil\u202Elive'],
    ['a sentence', 'FREE PRIZE CLICK HERE'],
    ['a NUL and a terminal colour', 'a\u0000\u001b[31m'],
    ['a lone surrogate', '\uD800'],
    ['a zero-width space', '\u200B'],
    ['an emoji without its presentation selector', '\u2764'],
    ['two emojis', '\u{1F44D}\u{1F44D}'],
  ];

  describe.each(places)('on %s', (_place, messageAt) => {
    it.each(kept)('keeps %s', async (_name, emoji) => {
      const path = await messageAt();
      const answer = await call('PUT', `${path}/reactions/me`, as('alice', { unicodeEmoji: emoji }));
      expect(answer).toMatchObject({ status: 200, body: { reactions: [expect.objectContaining({ unicodeEmoji: emoji, key: emoji, count: 1 })] } });
      expect((await call('GET', `${path}/reactions/details?unicodeEmoji=${encodeURIComponent(emoji)}`, as('alice'))).body.reactions).toHaveLength(1);
    });

    it.each(refused)('refuses %s with a 400 on every reaction route, storing and raising nothing', async (_name, text) => {
      const path = await messageAt();
      published.length = 0;
      for (const method of ['PUT', 'DELETE']) {
        expect(await call(method, `${path}/reactions/me`, as('alice', { unicodeEmoji: text }))).toMatchObject({
          status: 400,
          body: { code: 'messages.request_invalid' },
        });
      }
      expect((await call('GET', `${path}/reactions/details?${new URLSearchParams({ unicodeEmoji: text })}`, as('alice'))).status).toBe(400);
      expect((await call('GET', `${path}/reactions/details`, as('alice'))).body.reactions).toEqual([]);
      expect(published.filter((event) => event.target.endsWith('ReactionUpdated'))).toEqual([]);
    });
  });

  it('refuses a hostile key when a moderator takes away another’s reaction', async () => {
    const id = await post('carol', 'noisy');
    expect((await call('DELETE', `${messagePath(id)}/reactions/users/${carol}`, as('alice', { unicodeEmoji: 'evil\u202Elive' }))).status).toBe(400);
  });
});

describe('clearing every reaction of a conversation message', () => {
  const conversationMessage = (id: string) => `/api/conversations/${aliceBob}/messages/${id}`;

  it.each<[string, Who, number, string]>([
    ['a member, who holds no ManageReactions there', 'alice', 403, 'messages.operation_forbidden'],
    ['someone outside the conversation', 'carol', 404, 'conversations.conversation_not_found'],
  ])('refuses %s, leaving the reactions', async (_name, who, status, code) => {
    const id = (await call('POST', `/api/conversations/${aliceBob}/messages`, as('bob', { content: 'react here' }))).body.id;
    await call('PUT', `${conversationMessage(id)}/reactions/me`, as('bob', { unicodeEmoji: '🔥' }));
    published.length = 0;
    expect(await call('DELETE', `${conversationMessage(id)}/reactions`, as(who))).toMatchObject({ status, body: { code } });
    expect(published.filter((event) => event.target === 'ConversationMessageReactionUpdated')).toEqual([]);
    const details = await call('GET', `${conversationMessage(id)}/reactions/details`, as('bob'));
    expect(details.body.reactions).toEqual([expect.objectContaining({ unicodeEmoji: '🔥', count: 1 })]);
  });

  it('answers a message of another conversation as not found', async () => {
    const id = await post('alice', 'in a channel');
    expect(await call('DELETE', `${conversationMessage(id)}/reactions`, as('alice'))).toMatchObject({ status: 404, body: { code: 'messages.message_not_found' } });
  });
});

describe('search', () => {
  it('pages newest first through every hit, then says there is no more', async () => {
    const ids: string[] = [];
    for (let n = 1; n <= 5; n += 1) ids.push(await post('bob', `needle number ${n}`));
    await post('bob', 'haystack');
    const first = await call('GET', `/api/channels/${random}/messages/search?q=needle&limit=2`, as('carol'));
    expect(first.body.messages.map((m: { id: string }) => m.id)).toEqual([ids[4], ids[3]]);
    expect(first.body.beforeMessageId).toBe(ids[3]);
    const second = await call('GET', `/api/channels/${random}/messages/search?q=needle&limit=2&beforeMessageId=${ids[3]}`, as('carol'));
    expect(second.body.messages.map((m: { id: string }) => m.id)).toEqual([ids[2], ids[1]]);
    const last = await call('GET', `/api/channels/${random}/messages/search?q=needle&limit=2&beforeMessageId=${ids[1]}`, as('carol'));
    expect(last.body).toMatchObject({ messages: [expect.objectContaining({ id: ids[0] })], beforeMessageId: null });
  });

  it('filters by author, ignores case and accents, and refuses an empty query or an unknown cursor', async () => {
    const bobs = await post('bob', 'Café meeting');
    await post('carol', 'cafe meeting');
    const byBob = await call('GET', `/api/channels/${random}/messages/search?q=CAFE&authorId=${bob}`, as('alice'));
    expect(byBob.body.messages.map((m: { id: string }) => m.id)).toEqual([bobs]);
    expect((await call('GET', `/api/channels/${random}/messages/search?q=%20%20`, as('alice'))).status).toBe(400);
    expect((await call('GET', `/api/channels/${random}/messages/search?q=cafe&beforeMessageId=nope`, as('alice'))).status).toBe(400);
  });

  it('matches the text readers see: a mention by its name, not by its stored token', async () => {
    const asked = await post('carol', `ask <@${bob}> and <@&${fixtureIds.loungeRoles.moderator}> about it`);
    const found = async (q: string) =>
      (await call('GET', `/api/channels/${random}/messages/search?q=${encodeURIComponent(q)}`, as('alice'))).body.messages.map((m: { id: string }) => m.id);
    expect(await found('@Bob and @Moderator')).toEqual([asked]);
    expect(await found(bob.slice(0, 8))).toEqual([]);
    expect(await found('<@')).toEqual([]);
  });

  it('folds Turkish dotted and dotless letters alike', () => {
    expect(['İstanbul', 'ISTANBUL', 'ıstanbul'].map(searchFold)).toEqual(['istanbul', 'istanbul', 'istanbul']);
  });
});

describe('reports', () => {
  it('takes a report once per person, answers 409 after, and refuses the author’s own', async () => {
    const id = await post('carol', 'spam spam');
    expect((await call('POST', `${messagePath(id)}/report`, as('bob', { reason: '  spam  ' }))).status).toBe(204);
    expect((await call('POST', `${messagePath(id)}/report`, as('bob', { reason: null }))).status).toBe(409);
    expect((await call('POST', `${messagePath(id)}/report`, as('alice', {}))).status).toBe(204);
    expect(await call('POST', `${messagePath(id)}/report`, as('carol', { reason: null }))).toMatchObject({ status: 400, body: { code: 'messages.report_own_message' } });
    expect((await call('POST', `${messagePath(id)}/report`, as('alice', { reason: 'x'.repeat(501) }))).status).toBe(400);
  });

  it('takes a report of a conversation message from its other member', async () => {
    const sent = await call('POST', `/api/conversations/${aliceBob}/messages`, as('alice', { content: 'hi' }));
    const path = `/api/conversations/${aliceBob}/messages/${sent.body.id}/report`;
    expect((await call('POST', path, as('bob', { reason: null }))).status).toBe(204);
    expect((await call('POST', path, as('bob', { reason: null }))).status).toBe(409);
    expect((await call('POST', path, as('carol', { reason: null }))).status).toBe(404);
  });
});
