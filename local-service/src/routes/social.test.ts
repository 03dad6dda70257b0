import { describe, expect, it } from 'vitest';
import { fixtureIds } from '../fixtures.js';
import { generalMessageId, socialFixtureIds } from '../socialFixtures.js';
import { useLocalService } from '../testing.js';

const kit = useLocalService();
const { call, as } = kit;

const { alice, bob, carol, dave } = fixtureIds.users;
const { lounge, studyHall } = fixtureIds.servers;
const channels = socialFixtureIds.channels;
const conversations = socialFixtureIds.conversations;

describe('server structure', () => {
  it('lists members, roles (highest first), commands and who sits in voice', async () => {
    const members = await call('GET', `/api/servers/${lounge}/members`, as('alice'));
    expect(members.body.map((member: { userId: string }) => member.userId).sort()).toEqual([alice, bob, carol].sort());
    expect(members.body.find((member: { userId: string }) => member.userId === carol)).toMatchObject({ nickname: 'Caz', displayName: 'Carol', isBot: false });

    const roles = await call('GET', `/api/servers/${lounge}/roles`, as('alice'));
    expect(roles.body.map((role: { name: string }) => role.name)).toEqual(['Moderator', '@everyone']);

    expect((await call('GET', `/api/servers/${lounge}/commands`, as('bob'))).body).toMatchObject([{ name: 'roll', botDisplayName: 'Dice' }]);
    expect((await call('GET', `/api/servers/${lounge}/voice-state`, as('alice'))).body).toEqual([
      { channelId: channels.lobby, participants: [{ userId: bob, displayName: 'Bob', avatarUrl: null }] },
    ]);
  });

  it('pages the member directory without overlap, ending with a null cursor', async () => {
    const first = await call('GET', `/api/servers/${lounge}/members/directory?limit=2`, as('alice'));
    expect(first.body.members).toHaveLength(2);
    expect(first.body.nextCursor).toEqual(expect.any(String));
    const second = await call('GET', `/api/servers/${lounge}/members/directory?limit=2&cursor=${first.body.nextCursor}`, as('alice'));
    expect(second.body).toMatchObject({ nextCursor: null });
    const ids = [...first.body.members, ...second.body.members].map((member: { userId: string }) => member.userId);
    expect(new Set(ids).size).toBe(3);
    // The code the client has a text for.
    expect(await call('GET', `/api/servers/${lounge}/members/directory?cursor=nonsense`, as('alice'))).toMatchObject({
      status: 400,
      body: { code: 'moderation.member_list_cursor_invalid' },
    });
  });

  it('answers the directory and the member list whatever a stored nickname holds, and refuses to seed one that is no text', async () => {
    const carolInLounge = kit.service.core.state.members.get(lounge)!.get(carol)!;
    for (const stored of [5, { text: 'Caz' }, ['Caz'], true]) {
      (carolInLounge as { nickname: unknown }).nickname = stored;
      for (const path of ['members/directory', 'members']) {
        const answer = await call('GET', `/api/servers/${lounge}/${path}`, as('alice'));
        const members: Array<{ userId: string; nickname: unknown }> = answer.body.members ?? answer.body;
        expect({ stored, path, status: answer.status, nickname: members.find((member) => member.userId === carol)?.nickname }).toEqual({ stored, path, status: 200, nickname: null });
      }
    }
    const refused = await call('POST', '/__test__/seed', {
      body: { servers: [{ name: 'Odd', ownerId: alice, members: [{ userId: bob, nickname: 7 }] }] },
    });
    expect(refused).toMatchObject({ status: 400, body: { code: 'control.invalid_seed' } });
  });

  it('gives each text channel its read state, counting only others\u2019 messages after the marker', async () => {
    const states = await call('GET', `/api/servers/${lounge}/read-states`, as('alice'));
    const general = states.body.find((state: { channelId: string }) => state.channelId === channels.general);
    // Messages 71 to 75 come after Alice's marker; she wrote 75 herself, which never counts.
    expect(general).toMatchObject({
      unreadCount: 4,
      firstUnreadMessageId: generalMessageId(71),
      lastReadMessageId: generalMessageId(socialFixtureIds.aliceReadGeneralUpTo),
    });
    expect(states.body.map((state: { channelId: string }) => state.channelId)).not.toContain(channels.lobby);
  });

  it.each(['members', 'members/directory', 'roles', 'read-states', 'commands', 'voice-state'])(
    '%s of a server the caller is not in answers 404',
    async (path) => {
      expect((await call('GET', `/api/servers/${studyHall}/${path}`, as('carol'))).status).toBe(404);
    },
  );
});

describe('friends', () => {
  it('gives each side its view of friendships and blocks', async () => {
    const aliceView = (await call('GET', '/api/friends', as('alice'))).body;
    expect(aliceView.friends).toMatchObject([{ userId: bob, directConversationId: conversations.aliceBob }]);
    expect(aliceView.incomingRequests).toMatchObject([{ user: { userId: carol } }]);
    expect(aliceView.outgoingRequests).toMatchObject([{ user: { userId: dave } }]);
    expect(aliceView.blockedUsers).toEqual([]);

    expect((await call('GET', '/api/friends', as('dave'))).body.blockedUsers).toMatchObject([{ userId: carol }]);
    expect((await call('GET', '/api/friends', as('carol'))).body.blockedByUsers).toMatchObject([{ userId: dave }]);
  });
});

describe('notifications', () => {
  it('lists the caller\u2019s notifications newest first with counts, and marks them read by selector', async () => {
    const list = (await call('GET', '/api/notifications', as('alice'))).body;
    const times = list.map((notification: { createdAt: string }) => notification.createdAt);
    expect(times).toEqual([...times].sort().reverse());
    expect(list.find((notification: { type: string }) => notification.type === 'user_tagged')).toMatchObject({
      serverName: 'Quorvel Lounge',
      channelName: 'general',
      actor: { userId: bob, displayName: 'Bob' },
    });
    expect((await call('GET', '/api/notifications/unread-count', as('alice'))).body).toEqual({ unreadCount: 3 });
    expect((await call('GET', '/api/notifications/channel-tag-counts', as('alice'))).body).toEqual([{ channelId: channels.general, count: 1 }]);

    expect((await call('POST', '/api/notifications/read', { ...as('alice'), body: { channelId: channels.general } })).body).toEqual({ unreadCount: 2 });
    expect((await call('GET', '/api/notifications/channel-tag-counts', as('alice'))).body).toEqual([]);
    expect((await call('POST', '/api/notifications/read', { ...as('alice'), body: { markAll: true } })).body).toEqual({ unreadCount: 0 });
    expect((await call('GET', '/api/notifications', as('bob'))).body).toEqual([]);
  });

  it('gives the demo notifications no title of one language: the client names them in its own', async () => {
    const list = (await call('GET', '/api/notifications', as('alice'))).body as Array<{ title: string | null }>;
    expect(list.length).toBeGreaterThan(0);
    expect(list.map((notification) => notification.title ?? null)).toEqual(list.map(() => null));
  });

  it.each([{}, { markAll: true, channelId: 'x' }, { notificationIds: 'x' }])('refuses the read body %j', async (body) => {
    expect((await call('POST', '/api/notifications/read', { ...as('alice'), body })).status).toBe(400);
  });
});

describe('conversations and histories', () => {
  it('lists the caller\u2019s conversations newest activity first, and hides others\u2019', async () => {
    const list = (await call('GET', '/api/conversations', as('alice'))).body;
    expect(list.map((conversation: { id: string }) => conversation.id)).toEqual([conversations.aliceBob, conversations.weekend]);
    expect(list[0]).toMatchObject({ type: 'direct', lastMessage: { authorId: bob, content: 'Game night on Friday?' } });
    expect(list[1].members.find((member: { userId: string }) => member.userId === alice)).toMatchObject({ isOwner: true });

    expect((await call('GET', '/api/conversations', as('dave'))).body).toEqual([]);
    expect((await call('GET', `/api/conversations/${conversations.aliceBob}`, as('carol'))).status).toBe(404);
    expect((await call('GET', `/api/conversations/${conversations.aliceBob}/messages`, as('carol'))).status).toBe(404);
    expect((await call('GET', `/api/conversations/${conversations.weekend}/voice/participants`, as('carol'))).body).toEqual([]);
  });

  it('pages a channel\u2019s history oldest first, older pages through `before`', async () => {
    const newest = (await call('GET', `/api/channels/${channels.general}/messages?limit=30`, as('alice'))).body;
    expect(newest.messages).toHaveLength(30);
    expect(newest.messages[29].id).toBe(generalMessageId(socialFixtureIds.generalMessageCount));
    expect(newest).toMatchObject({ hasMore: true, oldestId: generalMessageId(46) });

    const older = (await call('GET', `/api/channels/${channels.general}/messages?limit=50&before=${newest.oldestId}`, as('alice'))).body;
    expect(older.messages.map((message: { id: string }) => message.id)).toEqual(Array.from({ length: 45 }, (_, i) => generalMessageId(i + 1)));
    expect(older.hasMore).toBe(false);

    const reply = newest.messages.find((message: { id: string }) => message.id === generalMessageId(74));
    expect(reply.replyTo).toMatchObject({ authorId: bob, authorDisplayName: 'Bob' });
    const reacted = older.messages[2];
    expect(reacted.reactions).toEqual([
      { key: '👍', kind: 'unicode', unicodeEmoji: '👍', customEmoji: null, count: 2, reactedByCurrentUser: true },
    ]);
  });

  it.each([
    ['a channel of a server the caller is not in', () => call('GET', `/api/channels/${channels.homework}/messages`, as('carol')), 404],
    ['a voice channel', () => call('GET', `/api/channels/${channels.lobby}/messages`, as('alice')), 400],
    ['an unknown cursor', () => call('GET', `/api/channels/${channels.general}/messages?before=${generalMessageId(999)}`, as('alice')), 404],
    ['a bad limit', () => call('GET', `/api/channels/${channels.general}/messages?limit=0`, as('alice')), 400],
  ])('refuses %s', async (_name, request, status) => {
    expect((await request()).status).toBe(status);
  });
});

describe('empty state', () => {
  it('answers with empty lists after an empty reset', async () => {
    await call('POST', '/__test__/reset', { body: { fixtures: 'empty' } });
    await call('POST', '/__test__/seed', { body: { users: [{ username: 'zed', password: 'zed-password' }] } });
    const token = (await call('POST', '/api/auth/login', { body: { identifier: 'zed', password: 'zed-password' } })).body.accessToken;
    expect((await call('GET', '/api/friends', { token })).body).toMatchObject({ friends: [], blockedByUsers: [] });
    expect((await call('GET', '/api/conversations', { token })).body).toEqual([]);
    expect((await call('GET', '/api/notifications', { token })).body).toEqual([]);
  });
});
