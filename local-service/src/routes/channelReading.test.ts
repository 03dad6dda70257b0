import { describe, expect, it } from 'vitest';
import { fixtureIds } from '../fixtures.js';
import { archiveMessageId, generalMessageId, socialFixtureIds } from '../socialFixtures.js';
import { useLocalService } from '../testing.js';

const { call, as } = useLocalService();

const { archive, general } = socialFixtureIds.channels;
const ids = (messages: Array<{ id: string }>) => messages.map((message) => message.id);

describe('reading a channel', () => {
  it('answers the window around a message: 25 before and after by default, fewer at the edges', async () => {
    const context = await call('GET', `/api/channels/${archive}/messages/${archiveMessageId(30)}/context`, as('alice'));
    expect(context.status).toBe(200);
    expect(ids(context.body.messages)).toEqual(Array.from({ length: 51 }, (_, index) => archiveMessageId(5 + index)));
    expect(context.body).toMatchObject({ hasOlder: true, messageId: archiveMessageId(30) });

    const edge = await call('GET', `/api/channels/${archive}/messages/${archiveMessageId(2)}/context?before=5&after=0`, as('alice'));
    expect(ids(edge.body.messages)).toEqual([archiveMessageId(1), archiveMessageId(2)]);
    expect(edge.body.hasOlder).toBe(false);
  });

  it.each([
    ['a message of another channel', () => `/api/channels/${archive}/messages/${generalMessageId(1)}/context`, 'alice', 404],
    ['a negative count', () => `/api/channels/${archive}/messages/${archiveMessageId(3)}/context?before=-1`, 'alice', 400],
    ['a channel the caller cannot see', () => `/api/channels/${archive}/messages/${archiveMessageId(3)}/context`, 'dave', 404],
  ] as const)('refuses %s', async (_name, path, who, status) => {
    expect((await call('GET', path(), as(who))).status).toBe(status);
  });

  it('moves the read marker where the client says and answers the fresh state', async () => {
    const moved = await call('PUT', `/api/channels/${general}/read-state`, as('alice', { lastReadMessageId: generalMessageId(73) }));
    expect(moved.body).toMatchObject({ channelId: general, lastReadMessageId: generalMessageId(73), unreadCount: 1 });
    const refused = await call('PUT', `/api/channels/${general}/read-state`, as('alice', { lastReadMessageId: archiveMessageId(1) }));
    expect(refused.status).toBe(404);
    expect((await call('PUT', `/api/channels/${general}/read-state`, as('alice', {}))).status).toBe(400);
  });

  it('seeds a long history in front of a channel for benchmarks', async () => {
    const seeded = await call('POST', '/__test__/channel-history', { body: { channelId: archive, count: 120, authorIds: [fixtureIds.users.bob, 'nobody'] } });
    expect(seeded.status).toBe(200);
    const oldest = await call('GET', `/api/channels/${archive}/messages/${seeded.body.firstId}/context?before=0&after=0`, as('alice'));
    expect(oldest.body.hasOlder).toBe(false);
    const first = await call('GET', `/api/channels/${archive}/messages/${archiveMessageId(1)}/context?before=1&after=0`, as('alice'));
    expect(ids(first.body.messages)).toEqual([seeded.body.lastId, archiveMessageId(1)]);
  });
});
