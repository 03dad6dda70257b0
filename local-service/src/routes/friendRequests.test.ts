import { describe, expect, it } from 'vitest';
import { fixtureIds } from '../fixtures.js';
import type { RawHubClient } from '../hub/testing.js';
import { socialFixtureIds } from '../socialFixtures.js';
import { useLocalService, type Who } from '../testing.js';

const { call, as, hub: hubOf } = useLocalService();

const { alice, bob, carol, dave } = fixtureIds.users;
const friendships = socialFixtureIds.friendships;

/** The next event of that name, with its payload. */
async function nextEvent(hub: RawHubClient, target: string): Promise<any> {
  const record = (await hub.waitFor((entry) => (entry as { type?: number; target?: string }).type === 1 && (entry as { target?: string }).target === target)) as {
    arguments: unknown[];
  };
  return record.arguments[0];
}

const search = async (who: Who, q: string) => (await call('GET', `/api/friends/search?q=${encodeURIComponent(q)}`, as(who))).body;
const stateOf = (results: Array<{ userId: string; relationshipState: string; friendshipId: string | null }>, userId: string) =>
  results.find((entry) => entry.userId === userId);

describe('user search', () => {
  it('finds people by user or display name, case-insensitively, exact user names first, never bots', async () => {
    await call('POST', '/__test__/seed', {
      body: {
        users: [
          { username: 'zed', password: 'zed-password', displayName: 'Abbot Bobson' },
          { username: 'bobbot', password: 'bot-password', displayName: 'Bob Bot', isBot: true },
        ],
      },
    });
    const found = await search('alice', 'BOB');
    expect(found.map((entry: { username: string }) => entry.username)).toEqual(['bob', 'zed']);
  });

  it('answers each relationship from the caller\u2019s side', async () => {
    const fromAlice = await call('GET', '/api/friends/search?q=%20O%20', as('alice'));
    expect(fromAlice.status).toBe(400);

    const everyone = [...(await search('alice', 'bo')), ...(await search('alice', 'CAR')), ...(await search('alice', 'Dav'))];
    expect(stateOf(everyone, bob)).toMatchObject({ relationshipState: 'friends', friendshipId: null, username: 'bob', displayName: 'Bob' });
    expect(stateOf(everyone, carol)).toMatchObject({ relationshipState: 'incoming', friendshipId: friendships.carolToAlice });
    expect(stateOf(everyone, dave)).toMatchObject({ relationshipState: 'outgoing', friendshipId: friendships.aliceToDave });
    expect(stateOf(await search('carol', 'ali'), alice)).toMatchObject({ relationshipState: 'outgoing' });
    // Only the blocker sees the block.
    expect(stateOf(await search('dave', 'carol'), carol)).toMatchObject({ relationshipState: 'blocked' });
    expect(stateOf(await search('carol', 'dave'), dave)).toMatchObject({ relationshipState: 'none', friendshipId: null });
    // Never the caller.
    expect(stateOf(await search('alice', 'alice'), alice)).toBeUndefined();
  });

  it.each(['', 'a', '  b  '])('refuses the query %j', async (q) => {
    expect((await call('GET', `/api/friends/search?q=${encodeURIComponent(q)}`, as('alice'))).status).toBe(400);
  });
});

describe('a friendship from request to removal, live on both sides', () => {
  it('removes, requests and accepts, telling each side through the hub', async () => {
    const aliceHub = await hubOf('alice');
    const bobHub = await hubOf('bob');

    expect((await call('DELETE', `/api/friends/${bob}`, as('alice'))).status).toBe(204);
    expect(await nextEvent(aliceHub, 'FriendshipRemoved')).toEqual({ userId: bob });
    expect(await nextEvent(bobHub, 'FriendshipRemoved')).toEqual({ userId: alice });
    expect(stateOf(await search('alice', 'bo'), bob)).toMatchObject({ relationshipState: 'none' });

    const sent = await call('POST', '/api/friends/requests', { ...as('alice'), body: { targetUserId: bob } });
    expect(sent.status).toBe(200);
    expect(sent.body).toMatchObject({ friendshipId: expect.any(String), user: { userId: bob } });
    const friendshipId = sent.body.friendshipId as string;

    expect(await nextEvent(bobHub, 'NotificationCreated')).toMatchObject({
      type: 'friend_request_received',
      friendshipId,
      actor: { userId: alice, displayName: 'Alice' },
      isRead: false,
    });
    expect(await nextEvent(bobHub, 'FriendshipUpdated')).toMatchObject({ friendshipId });
    expect(await nextEvent(aliceHub, 'FriendshipUpdated')).toMatchObject({ friendshipId });
    expect(aliceHub.events('NotificationCreated')).toEqual([]);

    const bobView = (await call('GET', '/api/friends', as('bob'))).body;
    expect(bobView.incomingRequests).toMatchObject([{ friendshipId, user: { userId: alice } }]);
    expect(stateOf(await search('bob', 'alice'), alice)).toMatchObject({ relationshipState: 'incoming', friendshipId });

    expect((await call('POST', `/api/friends/requests/${friendshipId}/accept`, as('bob'))).body).toMatchObject({
      friendshipId,
      status: 'accepted',
      user: { userId: alice },
    });
    expect(await nextEvent(aliceHub, 'NotificationCreated')).toMatchObject({ type: 'friend_request_accepted', friendshipId, actor: { userId: bob } });
    // Their direct conversation survived the friendship's end, and the event names it.
    expect(await nextEvent(aliceHub, 'FriendshipUpdated')).toEqual({
      friendshipId,
      directConversationId: socialFixtureIds.conversations.aliceBob,
    });
    const aliceView = (await call('GET', '/api/friends', as('alice'))).body;
    expect(aliceView.friends).toMatchObject([{ userId: bob, directConversationId: socialFixtureIds.conversations.aliceBob }]);
    expect((await call('GET', '/api/notifications', as('alice'))).body[0]).toMatchObject({ type: 'friend_request_accepted' });
  });

  it('keeps a rejected request until it is sent again, and a withdrawn one leaves no trace', async () => {
    const carolHub = await hubOf('carol');
    expect((await call('POST', `/api/friends/requests/${friendships.carolToAlice}/reject`, as('alice'))).status).toBe(204);
    expect(await nextEvent(carolHub, 'FriendshipUpdated')).toEqual({ friendshipId: friendships.carolToAlice });
    expect(stateOf(await search('carol', 'alice'), alice)).toMatchObject({ relationshipState: 'rejected', friendshipId: null });
    expect(stateOf(await search('alice', 'carol'), carol)).toMatchObject({ relationshipState: 'rejected' });
    expect((await call('GET', '/api/friends', as('alice'))).body.incomingRequests).toEqual([]);

    const again = await call('POST', '/api/friends/requests', { ...as('carol'), body: { targetUserId: alice } });
    expect(again.status).toBe(200);
    expect(again.body.friendshipId).not.toBe(friendships.carolToAlice);
    expect(stateOf(await search('alice', 'carol'), carol)).toMatchObject({ relationshipState: 'incoming', friendshipId: again.body.friendshipId });

    expect((await call('DELETE', `/api/friends/requests/${friendships.aliceToDave}`, as('alice'))).status).toBe(204);
    expect((await call('GET', '/api/friends', as('dave'))).body.incomingRequests).toEqual([]);
    expect(stateOf(await search('dave', 'alice'), alice)).toMatchObject({ relationshipState: 'none' });
  });
});

describe('blocks', () => {
  it('tells both people of a block and of its end, and the search follows', async () => {
    const aliceHub = await hubOf('alice');
    const bobHub = await hubOf('bob');
    expect((await call('POST', '/api/friends/blocks', { ...as('alice'), body: { targetUserId: bob } })).status).toBe(200);
    expect(await nextEvent(aliceHub, 'UserBlockUpdated')).toEqual({ userId: bob });
    expect(await nextEvent(bobHub, 'UserBlockUpdated')).toEqual({ userId: alice });
    expect(stateOf(await search('alice', 'bob'), bob)).toMatchObject({ relationshipState: 'blocked' });
    expect(stateOf(await search('bob', 'alice'), alice)).toMatchObject({ relationshipState: 'none' });
    expect((await call('GET', '/api/friends', as('bob'))).body.friends).toEqual([]);
    expect((await call('POST', '/api/friends/requests', { ...as('bob'), body: { targetUserId: alice } })).body.code).toBe('friends.user_blocked');

    expect((await call('DELETE', `/api/friends/blocks/${bob}`, as('alice'))).status).toBe(204);
    expect(await nextEvent(bobHub, 'UserBlockUpdated')).toEqual({ userId: alice });
    expect(stateOf(await search('bob', 'alice'), alice)).toMatchObject({ relationshipState: 'none' });
  });
});

describe('refusals', () => {
  it.each<[string, () => Promise<{ status: number; body: any }>, number, string]>([
    ['a request to oneself', () => call('POST', '/api/friends/requests', { ...as('alice'), body: { targetUserId: alice } }), 400, 'friends.cannot_add_self'],
    ['a request without a target', () => call('POST', '/api/friends/requests', { ...as('alice'), body: {} }), 400, 'request.invalid_body'],
    ['a request to nobody', () => call('POST', '/api/friends/requests', { ...as('alice'), body: { targetUserId: 'nobody' } }), 404, 'friends.user_not_found'],
    ['a request to a friend', () => call('POST', '/api/friends/requests', { ...as('alice'), body: { targetUserId: bob } }), 409, 'friends.already_friends'],
    ['a second request', () => call('POST', '/api/friends/requests', { ...as('alice'), body: { targetUserId: dave } }), 409, 'friends.request_already_sent'],
    ['a request back', () => call('POST', '/api/friends/requests', { ...as('alice'), body: { targetUserId: carol } }), 409, 'friends.request_already_received'],
    ['a request across a block', () => call('POST', '/api/friends/requests', { ...as('carol'), body: { targetUserId: dave } }), 403, 'friends.user_blocked'],
    ['accepting one\u2019s own request', () => call('POST', `/api/friends/requests/${friendships.aliceToDave}/accept`, as('alice')), 404, 'friends.request_not_found'],
    ['accepting someone else\u2019s request', () => call('POST', `/api/friends/requests/${friendships.aliceToDave}/accept`, as('bob')), 404, 'friends.request_not_found'],
    ['rejecting as the sender', () => call('POST', `/api/friends/requests/${friendships.carolToAlice}/reject`, as('carol')), 404, 'friends.request_not_found'],
    ['withdrawing as the receiver', () => call('DELETE', `/api/friends/requests/${friendships.carolToAlice}`, as('alice')), 404, 'friends.request_not_found'],
    ['accepting a friendship', () => call('POST', `/api/friends/requests/${friendships.aliceBob}/accept`, as('bob')), 404, 'friends.request_not_found'],
    ['removing someone who is no friend', () => call('DELETE', `/api/friends/${dave}`, as('alice')), 404, 'friends.friend_not_found'],
  ])('refuses %s', async (_name, request, status, code) => {
    const answer = await request();
    expect(answer.status).toBe(status);
    expect(answer.body.code).toBe(code);
  });

  it('changes nothing on a refusal', async () => {
    await call('POST', `/api/friends/requests/${friendships.aliceToDave}/accept`, as('alice'));
    expect((await call('GET', '/api/friends', as('alice'))).body.outgoingRequests).toMatchObject([{ friendshipId: friendships.aliceToDave }]);
  });
});
