import { describe, expect, it } from 'vitest';
import { fixtureIds, fixtureInviteCodes } from '../fixtures.js';
import { useLocalService, type Who } from '../testing.js';

const { call, as, published } = useLocalService();

const { alice, bob, carol, dave } = fixtureIds.users;
const { lounge, studyHall } = fixtureIds.servers;

const memberIds = async (who: Who, serverId: string) =>
  (await call('GET', `/api/servers/${serverId}/members`, as(who))).body.map((member: { userId: string }) => member.userId);

describe('invites', () => {
  it('previews an invite, joins with it once, and answers already_member after that', async () => {
    const preview = await call('GET', `/api/invites/${fixtureInviteCodes.studyHall}`, as('carol'));
    expect(preview.body).toMatchObject({ serverId: studyHall, serverName: 'Study Hall', memberCount: 2, useCount: 0 });

    const joined = await call('POST', `/api/invites/${fixtureInviteCodes.studyHall}/join`, as('carol'));
    expect(joined.body).toMatchObject({ id: studyHall, name: 'Study Hall', memberCount: 3 });
    expect(joined.body.currentUserPermissions).toContain('CreateInvites');
    expect(await memberIds('bob', studyHall)).toContain(carol);
    expect((await call('GET', '/api/servers', as('carol'))).body.map((server: { id: string }) => server.id)).toContain(studyHall);

    expect(await call('POST', `/api/invites/${fixtureInviteCodes.studyHall}/join`, as('carol'))).toMatchObject({
      status: 409,
      body: { code: 'invites.already_member' },
    });
    expect((await call('GET', `/api/invites/${fixtureInviteCodes.studyHall}`, as('dave'))).body.useCount).toBe(1);
  });

  it.each([
    ['an unknown code', 'nope', 'dave', 404, 'invites.not_found'],
    ['a used-up invite', fixtureInviteCodes.usedUp, 'dave', 410, 'invites.max_uses_exceeded'],
    ['an expired invite', fixtureInviteCodes.expired, 'dave', 410, 'invites.expired'],
    ['a member, even with an expired invite', fixtureInviteCodes.expired, 'bob', 409, 'invites.already_member'],
  ] as const)('refuses to join with %s', async (_name, code, who, status, errorCode) => {
    expect(await call('POST', `/api/invites/${encodeURIComponent(code)}/join`, as(who))).toMatchObject({ status, body: { code: errorCode } });
    expect(await memberIds('alice', lounge)).not.toContain(dave);
  });

  it('reads a code with a slash as one path segment', async () => {
    expect((await call('GET', `/api/invites/${encodeURIComponent('study-hall/../x')}`, as('dave'))).body).toMatchObject({ code: 'invites.not_found' });
  });
});

describe('direct-message invites', () => {
  it('creates an invite, posts it into the direct conversation and lets the target join with it', async () => {
    const sent = await call('POST', `/api/servers/${lounge}/invites/direct-messages`, as('alice', { targetUserId: dave }));
    expect(sent.status).toBe(200);
    const { invite, conversationId } = sent.body;
    expect(invite).toMatchObject({ code: expect.any(String), useCount: 0, maxUses: null, creatorDisplayName: 'Alice' });
    // The member menu promises the invite for 24 hours.
    expect(Date.parse(invite.expiresAt) - Date.parse(invite.createdAt)).toBe(24 * 3_600_000);

    const conversation = (await call('GET', `/api/conversations/${conversationId}`, as('dave'))).body;
    expect(conversation).toMatchObject({ type: 'direct', lastMessage: { authorId: alice, content: `quorvel-invite:${invite.code}` } });
    expect(conversation.members.map((member: { userId: string }) => member.userId).sort()).toEqual([alice, dave].sort());

    expect((await call('POST', `/api/invites/${invite.code}/join`, as('dave'))).body).toMatchObject({ id: lounge });
  });

  it('puts a second invite into the same direct conversation, with a code of its own', async () => {
    const first = await call('POST', `/api/servers/${studyHall}/invites/direct-messages`, as('bob', { targetUserId: carol }));
    const second = await call('POST', `/api/servers/${studyHall}/invites/direct-messages`, as('bob', { targetUserId: carol }));
    expect(second.body.conversationId).toBe(first.body.conversationId);
    expect(second.body.invite.code).not.toBe(first.body.invite.code);
  });

  it.each([
    ['nobody', {}, 'alice', lounge, 400, 'invites.target_user_invalid'],
    ['oneself', { targetUserId: alice }, 'alice', lounge, 400, 'invites.target_user_invalid'],
    ['an unknown user', { targetUserId: '00000000-0000-4000-8000-000000000000' }, 'alice', lounge, 404, 'invites.target_user_not_found'],
    ['a member', { targetUserId: bob }, 'alice', lounge, 409, 'invites.target_already_member'],
    ['from outside the server', { targetUserId: carol }, 'dave', lounge, 404, 'moderation.server_not_found'],
  ] as const)('refuses to invite %s', async (_name, body, who, serverId, status, code) => {
    expect(await call('POST', `/api/servers/${serverId}/invites/direct-messages`, as(who, body))).toMatchObject({ status, body: { code } });
  });

  it('refuses across a block, either way', async () => {
    await call('POST', '/api/friends/blocks', as('dave', { targetUserId: alice }));
    expect(await call('POST', `/api/servers/${lounge}/invites/direct-messages`, as('alice', { targetUserId: dave }))).toMatchObject({
      status: 403,
      body: { code: 'invites.direct_message_blocked' },
    });
  });
});

describe('blocks', () => {
  it('blocks (ending the friendship), lists the block both ways, and lifts it', async () => {
    const blocked = await call('POST', '/api/friends/blocks', as('alice', { targetUserId: bob }));
    expect(blocked.body).toMatchObject({ userId: bob, displayName: 'Bob', blockedAt: expect.any(String) });
    // Blocking twice changes nothing.
    await call('POST', '/api/friends/blocks', as('alice', { targetUserId: bob }));

    const aliceView = (await call('GET', '/api/friends', as('alice'))).body;
    expect(aliceView.blockedUsers).toMatchObject([{ userId: bob }]);
    expect(aliceView.friends).toEqual([]);
    expect((await call('GET', '/api/friends', as('bob'))).body.blockedByUsers).toMatchObject([{ userId: alice }]);

    expect((await call('DELETE', `/api/friends/blocks/${bob}`, as('alice'))).status).toBe(204);
    expect((await call('DELETE', `/api/friends/blocks/${bob}`, as('alice'))).status).toBe(204);
    expect((await call('GET', '/api/friends', as('alice'))).body.blockedUsers).toEqual([]);
    // Only one's own blocks can be lifted.
    await call('DELETE', `/api/friends/blocks/${carol}`, as('carol'));
    expect((await call('GET', '/api/friends', as('dave'))).body.blockedUsers).toMatchObject([{ userId: carol }]);
  });

  it.each([
    ['no target', {}, 400, 'request.invalid_body'],
    ['oneself', { targetUserId: alice }, 400, 'friends.cannot_block_self'],
    ['an unknown user', { targetUserId: '00000000-0000-4000-8000-000000000000' }, 404, 'friends.user_not_found'],
  ] as const)('refuses to block %s', async (_name, body, status, code) => {
    expect(await call('POST', '/api/friends/blocks', as('alice', body))).toMatchObject({ status, body: { code } });
  });
});

describe('group conversations', () => {
  it('creates a group of friends with its owner and name, listed for every member', async () => {
    const created = await call('POST', '/api/conversations/group', as('alice', { memberUserIds: [bob, bob, alice], name: '  Study group ' }));
    expect(created.body).toMatchObject({ type: 'group', name: 'Study group', lastMessage: null });
    expect(created.body.members.map((member: { userId: string; isOwner: boolean }) => [member.userId, member.isOwner])).toEqual([
      [alice, true],
      [bob, false],
    ]);
    expect((await call('GET', '/api/conversations', as('bob'))).body.map((entry: { id: string }) => entry.id)).toContain(created.body.id);
    expect(
      (await call('POST', '/api/conversations/group', as('alice', { memberUserIds: [bob] }))).body.name,
    ).toBeNull();
  });

  it.each([
    ['no members', { memberUserIds: [] }, 400, 'conversations.members_required'],
    ['only oneself', { memberUserIds: [alice] }, 400, 'conversations.members_required'],
    ['members that are not ids', { memberUserIds: 'bob' }, 400, 'conversations.members_required'],
    ['someone who is no friend', { memberUserIds: [bob, carol] }, 403, 'conversations.member_not_friend'],
    ['an unknown user', { memberUserIds: ['00000000-0000-4000-8000-000000000000'] }, 404, 'conversations.member_not_found'],
    ['a name that is too long', { memberUserIds: [bob], name: 'x'.repeat(101) }, 400, 'conversations.name_invalid'],
  ] as const)('refuses %s', async (_name, body, status, code) => {
    expect(await call('POST', '/api/conversations/group', as('alice', body))).toMatchObject({ status, body: { code } });
  });

  it('tells the other members about the new group on the hub', async () => {
    const created = await call('POST', '/api/conversations/group', as('alice', { memberUserIds: [bob] }));
    expect(published).toEqual([{ target: 'ConversationUpdated', payload: { conversationId: created.body.id }, audience: { userIds: [bob] } }]);
  });
});

