import { describe, expect, it } from 'vitest';
import { fixtureIds } from '../fixtures.js';
import type { RawHubClient } from '../hub/testing.js';
import { socialFixtureIds } from '../socialFixtures.js';
import { useLocalService, type Who } from '../testing.js';

// Actions over REST raise the hub events the client follows, to the people who may see them.

const { call, as, hub } = useLocalService();

const { alice, bob } = fixtureIds.users;
const { lounge } = fixtureIds.servers;
const { general, random } = socialFixtureIds.channels;
const { aliceBob } = socialFixtureIds.conversations;

async function listen(who: Who, ...joins: Array<[string, string]>): Promise<RawHubClient> {
  const client = await hub(who);
  for (const [method, id] of joins) expect((await client.invoke(method, id)).error).toBeUndefined();
  return client;
}

/** Everything each client has been sent so far, once every earlier record has arrived. */
async function settled(...listeners: RawHubClient[]): Promise<void> {
  for (const client of listeners) await client.invoke('Ping');
}

const post = (who: Who, channelId: string, content: string) =>
  call('POST', `/api/channels/${channelId}/messages`, as(who, { content }));

describe('channel messages', () => {
  it('a sent message reaches the channel group and the server group, once each, and not an outsider', async () => {
    const [inChannel, inServer, inBoth, outsider] = [
      await listen('alice', ['JoinChannel', general]),
      await listen('carol', ['JoinServer', lounge]),
      await listen('alice', ['JoinServer', lounge], ['JoinChannel', general]),
      await listen('dave'),
    ];
    const sent = await post('bob', general, '  hello  ');
    expect(sent).toMatchObject({ status: 200, body: { channelId: general, authorId: bob, content: 'hello' } });
    await settled(inChannel, inServer, inBoth, outsider);
    expect([inChannel, inServer, inBoth, outsider].map((client) => client.events('NewMessage').length)).toEqual([1, 1, 1, 0]);
    expect(inServer.events('NewMessage')[0]).toEqual(sent.body);
  });

  it('messages sent within one millisecond keep their order in the history', async () => {
    const ids: string[] = [];
    for (const n of [1, 2, 3, 4, 5]) ids.push((await post('bob', random, `m${n}`)).body.id);
    const page = await call('GET', `/api/channels/${random}/messages?limit=5`, as('alice'));
    expect(page.body.messages.map((message: { id: string }) => message.id)).toEqual(ids);
  });

  it('edits, reactions, pins and deletes raise their events; reactions say whether each viewer reacted', async () => {
    const [aliceClient, carolClient] = [await listen('alice', ['JoinServer', lounge]), await listen('carol', ['JoinChannel', general])];
    const { id } = (await post('alice', general, 'first')).body;
    const path = `/api/channels/${general}/messages/${id}`;

    expect((await call('PATCH', path, as('alice', { content: 'second' }))).body).toMatchObject({ content: 'second', editedAt: expect.any(String) });
    expect((await call('PUT', `${path}/reactions/me`, as('carol', { unicodeEmoji: '🔥' }))).body.reactions).toEqual([
      expect.objectContaining({ unicodeEmoji: '🔥', count: 1, reactedByCurrentUser: true }),
    ]);
    expect((await call('PUT', `${path}/pin`, as('bob'))).body.pinnedAt).toEqual(expect.any(String));
    expect((await call('DELETE', path, as('alice'))).status).toBe(204);
    await settled(aliceClient, carolClient);

    expect(aliceClient.events('MessageUpdated').map((message) => (message as { content: string }).content)).toEqual(['second', 'second']);
    expect(aliceClient.events('MessageReactionUpdated')).toEqual([
      { channelId: general, messageId: id, reactions: [expect.objectContaining({ count: 1, reactedByCurrentUser: false })] },
    ]);
    expect(carolClient.events('MessageReactionUpdated')).toEqual([
      { channelId: general, messageId: id, reactions: [expect.objectContaining({ count: 1, reactedByCurrentUser: true })] },
    ]);
    expect(carolClient.events('MessageDeleted')).toEqual([{ channelId: general, messageId: id }]);
    const history = await call('GET', `/api/channels/${general}/messages?limit=100`, as('alice'));
    expect(history.body.messages.some((message: { id: string }) => message.id === id)).toBe(false);
  });

  it.each([
    ['an empty message', 'bob', 'POST', '', { content: '   ' }, 400, 'messages.content_required'],
    ['an edit by someone else', 'carol', 'PATCH', '/{id}', { content: 'x' }, 403, 'messages.operation_forbidden'],
    ['a delete by someone without ManageMessages', 'carol', 'DELETE', '/{id}', undefined, 403, 'messages.operation_forbidden'],
    ['a pin by someone without ManageMessages', 'carol', 'PUT', '/{id}/pin', undefined, 403, 'messages.operation_forbidden'],
    ['a reply to an unknown message', 'bob', 'POST', '', { content: 'x', replyToMessageId: 'nope' }, 400, 'messages.reply_target_not_found'],
  ] as const)('refuses %s and raises nothing', async (_name, who, method, suffix, body, status, code) => {
    const { id } = (await post('alice', general, 'mine')).body;
    const watcher = await listen('alice', ['JoinChannel', general]);
    const answer = await call(method, `/api/channels/${general}/messages${suffix.replace('{id}', id)}`, as(who, body));
    expect(answer).toMatchObject({ status, body: { code } });
    await settled(watcher);
    expect(watcher.records.filter((record) => (record as { type?: number }).type === 1)).toEqual([]);
  });
});

describe('mentions and notifications', () => {
  it('a mention notifies the member mentioned, with their counts, and not the author', async () => {
    const [aliceClient, bobClient] = [await listen('alice'), await listen('bob')];
    const sent = await post('bob', general, `hi <@${alice}> and <@${bob}>`);
    await settled(aliceClient, bobClient);
    expect(aliceClient.events('NotificationCreated')).toEqual([
      expect.objectContaining({
        type: 'user_tagged',
        serverId: lounge,
        serverName: 'Quorvel Lounge',
        channelId: general,
        channelName: 'general',
        messageId: sent.body.id,
        actor: expect.objectContaining({ userId: bob, displayName: 'Bob' }),
        body: 'hi @Alice and @Bob',
        isRead: false,
      }),
    ]);
    const [counts] = aliceClient.events('NotificationCountsUpdated') as Array<{ unreadCount: number; channelTagCounts: unknown }>;
    expect(counts!.channelTagCounts).toEqual((await call('GET', '/api/notifications/channel-tag-counts', as('alice'))).body);
    expect(counts!.channelTagCounts).toContainEqual({ channelId: general, count: expect.any(Number) });
    expect(counts!.unreadCount).toBe((await call('GET', '/api/notifications/unread-count', as('alice'))).body.unreadCount);
    expect(bobClient.events('NotificationCreated')).toEqual([]);
  });

  it('a mention of a mentionable role notifies its members; marking read sends new counts', async () => {
    const moderator = '9b3c4d5e-6f7a-4b8c-8d9e-2f3a4b5c6d02';
    const bobClient = await listen('bob');
    await post('carol', general, `ping <@&${moderator}>`);
    await settled(bobClient);
    const [created] = bobClient.events('NotificationCreated') as Array<{ id: string; type: string }>;
    expect(created).toMatchObject({ type: 'role_tagged' });
    await call('POST', '/api/notifications/read', as('bob', { notificationIds: [created!.id] }));
    await settled(bobClient);
    expect(bobClient.events('NotificationCountsUpdated').at(-1)).toMatchObject({ channelTagCounts: [] });
  });

  it('a mention of someone who cannot see the channel notifies nobody', async () => {
    const daveClient = await listen('dave');
    await post('bob', general, `<@${fixtureIds.users.dave}>`);
    await settled(daveClient);
    expect(daveClient.events('NotificationCreated')).toEqual([]);
  });
});

describe('presence, profiles and conversations', () => {
  it('a presence change reaches server peers and friends; a new name reaches the user too', async () => {
    const [bobClient, carolClient, aliceClient] = [await listen('bob'), await listen('carol'), await listen('alice')];
    await call('PATCH', '/api/users/me', as('alice', { status: 'dnd', displayName: 'Alicia' }));
    await settled(bobClient, carolClient, aliceClient);
    expect(bobClient.events('PresenceChanged')).toEqual([{ userId: alice, status: 'dnd' }]);
    expect(bobClient.events('FriendPresenceChanged')).toEqual([{ userId: alice, status: 'dnd' }]);
    expect(carolClient.events('FriendPresenceChanged')).toEqual([]);
    expect(aliceClient.events('UserProfileUpdated')).toEqual([expect.objectContaining({ userId: alice, displayName: 'Alicia' })]);
    expect(carolClient.events('UserProfileUpdated')).toHaveLength(1);
  });

  it('a conversation message reaches the conversation group, and every member hears of the update', async () => {
    const [bobClient, aliceClient] = [await listen('bob', ['JoinConversation', aliceBob]), await listen('alice')];
    const sent = await call('POST', `/api/conversations/${aliceBob}/messages`, as('alice', { content: 'hey' }));
    expect(sent.body).toMatchObject({ conversationId: aliceBob, content: 'hey' });
    const reacted = await call('PUT', `/api/conversations/${aliceBob}/messages/${sent.body.id}/reactions/me`, as('bob', { unicodeEmoji: '👍' }));
    expect(reacted.body.reactions).toEqual([expect.objectContaining({ count: 1, reactedByCurrentUser: true })]);
    await settled(bobClient, aliceClient);
    expect(bobClient.events('ConversationMessageCreated')).toEqual([sent.body]);
    expect(bobClient.events('ConversationMessageReactionUpdated')).toHaveLength(1);
    expect(aliceClient.events('ConversationMessageCreated')).toEqual([]);
    expect(aliceClient.events('ConversationUpdated')).toEqual([{ conversationId: aliceBob }]);
  });

  it('a conversation message notifies every member but the author, with their counts', async () => {
    const { weekend } = socialFixtureIds.conversations;
    const [aliceClient, bobClient, carolClient] = [await listen('alice'), await listen('bob'), await listen('carol')];
    const unreadBefore = (await call('GET', '/api/notifications/unread-count', as('bob'))).body.unreadCount;
    const sent = await call('POST', `/api/conversations/${weekend}/messages`, as('alice', { content: 'Saturday at ten?' }));
    await settled(aliceClient, bobClient, carolClient);
    for (const client of [bobClient, carolClient]) {
      expect(client.events('NotificationCreated')).toEqual([
        expect.objectContaining({
          type: 'conversation_message_received',
          conversationId: weekend,
          conversationMessageId: sent.body.id,
          actor: expect.objectContaining({ userId: alice }),
          body: 'Saturday at ten?',
          isRead: false,
        }),
      ]);
      expect(client.events('NotificationCountsUpdated')).toHaveLength(1);
    }
    expect(bobClient.events('NotificationCountsUpdated')[0]).toMatchObject({ unreadCount: unreadBefore + 1 });
    expect((await call('GET', '/api/notifications/unread-count', as('bob'))).body.unreadCount).toBe(unreadBefore + 1);
    expect((await call('GET', '/api/notifications', as('carol'))).body[0]).toMatchObject({ type: 'conversation_message_received', conversationMessageId: sent.body.id });
    expect(aliceClient.events('NotificationCreated')).toEqual([]);
  });

  it('refuses a conversation the user is not in', async () => {
    expect((await call('POST', `/api/conversations/${aliceBob}/messages`, as('carol', { content: 'x' }))).status).toBe(404);
  });
});
