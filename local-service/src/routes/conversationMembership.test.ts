import { describe, expect, it } from 'vitest';
import { fixtureIds } from '../fixtures.js';
import { socialFixtureIds } from '../socialFixtures.js';
import { useLocalService } from '../testing.js';

const { call, as, published: events } = useLocalService();

const { alice, bob, carol, dave } = fixtureIds.users;
const { aliceBob, weekend } = socialFixtureIds.conversations;

const updated = () => events.filter((event) => event.target === 'ConversationUpdated');
const befriendCarol = () => call('POST', `/api/friends/requests/${socialFixtureIds.friendships.carolToAlice}/accept`, as('alice'));

describe('the direct conversation with someone', () => {
  it('answers the existing one, or opens a new one and tells both', async () => {
    expect((await call('POST', `/api/conversations/direct/${bob}`, as('alice'))).body).toMatchObject({ id: aliceBob, type: 'direct' });
    expect(updated()).toEqual([]);
    const opened = await call('POST', `/api/conversations/direct/${carol}`, as('alice'));
    expect(opened.body).toMatchObject({ type: 'direct', members: [{ userId: alice }, { userId: carol }], lastMessage: null });
    expect(updated()).toEqual([expect.objectContaining({ payload: { conversationId: opened.body.id }, audience: { userIds: [alice, carol] } })]);
    expect((await call('POST', `/api/conversations/direct/${alice}`, as('carol'))).body.id).toBe(opened.body.id);
  });

  it('refuses oneself and an unknown person', async () => {
    expect(await call('POST', `/api/conversations/direct/${alice}`, as('alice'))).toMatchObject({ status: 404 });
    expect(await call('POST', '/api/conversations/direct/nobody', as('alice'))).toMatchObject({ status: 404 });
  });
});

describe('adding people', () => {
  it('turns a direct conversation into a group owned by the one who added, keeping its history', async () => {
    await befriendCarol();
    const before = (await call('GET', `/api/conversations/${aliceBob}/messages`, as('alice'))).body.messages.length;
    const answer = await call('POST', `/api/conversations/${aliceBob}/members`, as('alice', { userIds: [carol] }));
    expect(answer.body).toMatchObject({ id: aliceBob, type: 'group', name: null });
    expect(answer.body.members.map((member: { userId: string; isOwner: boolean }) => [member.userId, member.isOwner])).toEqual([
      [alice, true],
      [bob, false],
      [carol, false],
    ]);
    expect(updated()).toEqual([expect.objectContaining({ audience: { userIds: [alice, bob, carol] } })]);
    expect((await call('GET', `/api/conversations/${aliceBob}/messages`, as('carol'))).body.messages).toHaveLength(before);
  });

  it.each([
    ['a non-friend', 'alice', weekend, { userIds: [dave] }, 403, 'conversations.member_not_friend'],
    ['by someone who does not own the group', 'bob', weekend, { userIds: [dave] }, 403, 'conversations.not_owner'],
    ['only people already in it', 'alice', weekend, { userIds: [bob] }, 400, 'conversations.members_required'],
    ['no list', 'alice', aliceBob, {}, 400, 'conversations.members_required'],
  ] as const)('refuses %s', async (_name, who, conversationId, body, status, code) => {
    expect(await call('POST', `/api/conversations/${conversationId}/members`, as(who, body))).toMatchObject({ status, body: { code } });
    expect(updated()).toEqual([]);
  });
});

describe('renaming a group', () => {
  it('renames for the owner only, refuses a blank name and a direct conversation', async () => {
    const renamed = await call('PATCH', `/api/conversations/${weekend}`, as('alice', { name: '  Trip  ' }));
    expect(renamed.body).toMatchObject({ id: weekend, name: 'Trip' });
    expect(updated()).toHaveLength(1);
    expect(await call('PATCH', `/api/conversations/${weekend}`, as('bob', { name: 'Mine' }))).toMatchObject({ status: 403 });
    expect(await call('PATCH', `/api/conversations/${weekend}`, as('alice', { name: '   ' }))).toMatchObject({ status: 400 });
    expect(await call('PATCH', `/api/conversations/${aliceBob}`, as('alice', { name: 'Us' }))).toMatchObject({ status: 400 });
  });
});

describe('conversation reports', () => {
  it('takes one report per person and answers 409 to a second', async () => {
    const sent = await call('POST', `/api/conversations/${aliceBob}/messages`, as('bob', { content: 'hi' }));
    const report = () => call('POST', `/api/conversations/${aliceBob}/messages/${sent.body.id}/report`, as('alice', { reason: null }));
    expect((await report()).status).toBeLessThan(300);
    expect(await report()).toMatchObject({ status: 409 });
  });
});
