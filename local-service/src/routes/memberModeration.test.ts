import { describe, expect, it } from 'vitest';
import { crowdFixtureIds, crowdSeed } from '../crowdFixture.js';
import { fixtureIds, fixtureInviteCodes } from '../fixtures.js';
import { hierarchyIds, hierarchyServerSeed } from '../roleFixtures.js';
import { useLocalService, type Who } from '../testing.js';

const { call, as, published } = useLocalService();

const { alice, bob, carol } = fixtureIds.users;
const { lounge } = fixtureIds.servers;
const { moderator } = fixtureIds.loungeRoles;
const memberPath = (userId: string, rest = '') => `/api/servers/${lounge}/members/${userId}${rest}`;
const memberRecord = async (userId: string) =>
  ((await call('GET', `/api/servers/${lounge}/members`, as('alice'))).body as Array<{ userId: string; roleIds: string[]; timedOutUntil: string | null }>).find(
    (member) => member.userId === userId,
  );

describe('member roles', () => {
  it('the owner sets a member\'s roles and the server hears of it', async () => {
    expect((await call('PUT', memberPath(carol, '/roles'), { ...as('alice'), body: { roleIds: [moderator] } })).status).toBeLessThan(300);
    expect((await memberRecord(carol))?.roleIds).toEqual(['9b3c4d5e-6f7a-4b8c-8d9e-2f3a4b5c6d01', moderator]);
    expect(published).toContainEqual({ target: 'ServerMembersChanged', payload: { serverId: lounge }, audience: { serverId: lounge } });
  });

  it.each([
    ['a member without ManageRoles', 'carol', bob, [], 403],
    ['an unknown role', 'alice', carol, ['nope'], 400],
    ['not a list', 'alice', carol, 'x', 400],
  ] as const)('refuses %s', async (_case, who, target, roleIds, status) => {
    const answer = await call('PUT', memberPath(target, '/roles'), { ...as(who), body: { roleIds } });
    expect(answer.status).toBe(status);
    expect(published).toEqual([]);
  });

  it('keeps the default role whether the list names it or not', async () => {
    const everyone = '9b3c4d5e-6f7a-4b8c-8d9e-2f3a4b5c6d01';
    const before = (await memberRecord(carol))!.roleIds;
    await call('PUT', memberPath(carol, '/roles'), { ...as('alice'), body: { roleIds: [everyone, moderator] } });
    expect((await memberRecord(carol))?.roleIds).toEqual([...before, moderator]);
    await call('PUT', memberPath(carol, '/roles'), { ...as('alice'), body: { roleIds: [] } });
    expect((await memberRecord(carol))?.roleIds).toEqual(before);
  });
});

describe('handing out roles on the role ladder', () => {
  // Bob manages roles from position 5 without Administrator or BanMembers;
  // Carol is an administrator at position 3; Alice owns the server.
  const ladder = (userId: string) => `/api/servers/${hierarchyIds.server}/members/${userId}/roles`;
  const r = hierarchyIds.roles;

  it.each([
    ['a manager gives himself a lower role carrying Administrator', 'bob', bob, [r.manager, r.admin], 403],
    ['a manager gives himself his own rank', 'bob', bob, [r.manager, r.top], 403],
    ['a manager gives a member a lower role carrying Administrator', 'bob', fixtureIds.users.dave, [r.admin], 403],
    ['a manager gives himself a lower role without permissions', 'bob', bob, [r.manager, r.helper], 204],
    ['an administrator gives a member a role below her own', 'carol', fixtureIds.users.dave, [r.greeter], 204],
    ['an administrator gives a member her own rank', 'carol', fixtureIds.users.dave, [r.admin], 403],
    ['the owner gives a member Administrator', 'alice', fixtureIds.users.dave, [r.admin], 204],
  ] as const)('%s', async (_case, who: Who, target, roleIds, status) => {
    await call('POST', '/__test__/seed', { body: { servers: [hierarchyServerSeed()] } });
    const answer = await call('PUT', ladder(target), { ...as(who), body: { roleIds } });
    expect(answer.status).toBe(status);
    if (status === 403) expect(published).toEqual([]);
  });

  it('a refused self-promotion leaves the manager unable to ban', async () => {
    await call('POST', '/__test__/seed', { body: { servers: [hierarchyServerSeed()] } });
    await call('PUT', ladder(bob), { ...as('bob'), body: { roleIds: [r.manager, r.admin] } });
    const ban = await call('PUT', `/api/servers/${hierarchyIds.server}/members/${fixtureIds.users.dave}/ban`, { ...as('bob'), body: { isActive: true } });
    expect(ban.status).toBe(403);
  });
});

describe('one ban list and the moderation log', () => {
  const bans = async () => (await call('GET', `/api/servers/${lounge}/bans`, as('alice'))).body as Array<{ userId: string; isActive: boolean; reason: string | null; actorDisplayName: string }>;
  const log = async (who: Who = 'alice') =>
    ((await call('GET', `/api/servers/${lounge}/moderation/logs`, as(who))).body as Array<{ actionType: string; actorDisplayName: string; targetDisplayName: string; reason: string | null }>).map(
      ({ actionType, actorDisplayName, targetDisplayName, reason }) => [actionType, actorDisplayName, targetDisplayName, reason],
    );

  it('a ban from the member menu is listed, lifted from the list, and the user may join again', async () => {
    expect((await call('PUT', memberPath(carol, '/ban'), { ...as('alice'), body: { reason: ' Spam ', isActive: true } })).status).toBeLessThan(300);
    expect(await bans()).toEqual([expect.objectContaining({ userId: carol, isActive: true, reason: 'Spam', actorDisplayName: 'Alice' })]);
    expect((await call('POST', `/api/invites/${fixtureInviteCodes.lounge}/join`, as('carol'))).status).toBe(403);
    // A moderator without BanMembers reads the list but cannot lift it.
    expect((await call('DELETE', memberPath(carol, '/ban'), as('bob'))).status).toBe(403);
    expect((await call('DELETE', memberPath(carol, '/ban'), as('alice'))).status).toBeLessThan(300);
    expect(await bans()).toEqual([expect.objectContaining({ userId: carol, isActive: false })]);
    expect((await call('POST', `/api/invites/${fixtureInviteCodes.lounge}/join`, as('carol'))).status).toBeLessThan(300);
  });

  it('logs every action, newest first, with the display names and the reason', async () => {
    expect((await call('GET', `/api/servers/${lounge}/moderation/logs`, as('carol'))).status).toBe(403);
    await call('PUT', memberPath(carol, '/timeout'), { ...as('bob'), body: { durationMinutes: 10, reason: 'Calm down' } });
    await call('DELETE', memberPath(carol, '/timeout'), as('bob'));
    await call('PUT', memberPath(carol, '/mute'), { ...as('bob'), body: { isMuted: true } });
    await call('DELETE', memberPath(carol), as('bob'));
    await call('POST', `/api/invites/${fixtureInviteCodes.lounge}/join`, as('carol'));
    await call('PUT', memberPath(carol, '/ban'), { ...as('alice'), body: { reason: null, isActive: true } });
    await call('DELETE', memberPath(carol, '/ban'), as('alice'));
    expect(await log('bob')).toEqual([
      ['ban_lifted', 'Alice', 'Carol', null],
      ['ban', 'Alice', 'Carol', null],
      ['kick', 'Bob', 'Carol', null],
      ['mute', 'Bob', 'Carol', null],
      ['timeout_cleared', 'Bob', 'Carol', null],
      ['timeout', 'Bob', 'Carol', 'Calm down'],
    ]);
  });
});

describe('timeouts, bans and kicks', () => {
  it('a preset puts the member in timeout from now, and clearing lifts it', async () => {
    const before = Date.now();
    const answer = await call('PUT', memberPath(carol, '/timeout'), { ...as('bob'), body: { durationMinutes: 60, untilUtc: null, reason: null } });
    expect(answer.status).toBeLessThan(300);
    const until = Date.parse((await memberRecord(carol))!.timedOutUntil!);
    expect(until).toBeGreaterThanOrEqual(before + 3_600_000);
    expect(until).toBeLessThan(before + 3_660_000);
    expect((await call('DELETE', memberPath(carol, '/timeout'), as('bob'))).status).toBeLessThan(300);
    expect((await memberRecord(carol))?.timedOutUntil).toBeNull();
  });

  it.each([
    ['a past end', { durationMinutes: null, untilUtc: '2000-01-01T00:00:00.000Z' }],
    ['no duration nor end', { durationMinutes: null, untilUtc: null }],
    ['a zero duration', { durationMinutes: 0, untilUtc: null }],
  ])('refuses %s', async (_case, body) => {
    expect((await call('PUT', memberPath(carol, '/timeout'), { ...as('alice'), body })).status).toBe(400);
    expect((await memberRecord(carol))?.timedOutUntil).toBeNull();
  });

  it('nobody times out the owner but the rank rule lets the owner act on anyone', async () => {
    expect((await call('PUT', memberPath(alice, '/timeout'), { ...as('bob'), body: { durationMinutes: 30 } })).status).toBe(403);
    expect((await call('PUT', memberPath(bob, '/timeout'), { ...as('alice'), body: { durationMinutes: 30 } })).status).toBeLessThan(300);
  });

  it('a ban removes the member, tells them, and keeps them from joining again', async () => {
    expect((await call('PUT', memberPath(carol, '/ban'), { ...as('alice'), body: { reason: '  ', isActive: true } })).status).toBeLessThan(300);
    expect(await memberRecord(carol)).toBeUndefined();
    expect(published).toContainEqual({ target: 'ServerRemoved', payload: { serverId: lounge }, audience: { userIds: [carol] } });
    expect((await call('POST', `/api/invites/${fixtureInviteCodes.lounge}/join`, as('carol'))).status).toBe(403);
  });

  it('a kick removes the member, who may come back by invite', async () => {
    expect((await call('DELETE', memberPath(carol), as('bob'))).status).toBeLessThan(300);
    expect(await memberRecord(carol)).toBeUndefined();
    expect((await call('POST', `/api/invites/${fixtureInviteCodes.lounge}/join`, as('carol'))).status).toBeLessThan(300);
  });
});

describe('the crowd directory', () => {
  it('pages 300 members by cursor without overlap', async () => {
    await call('POST', '/__test__/seed', { body: crowdSeed() });
    const seen: string[] = [];
    let cursor: string | null = null;
    let pages = 0;
    do {
      const query: string = cursor ? `?cursor=${encodeURIComponent(cursor)}` : '';
      const page = (await call('GET', `/api/servers/${crowdFixtureIds.server}/members/directory${query}`, as('alice'))).body;
      seen.push(...page.members.map((member: { userId: string }) => member.userId));
      cursor = page.nextCursor;
      pages += 1;
    } while (cursor);
    expect(pages).toBe(3);
    expect(new Set(seen).size).toBe(300);
    // Seeding hashes 298 passwords: slow on a busy machine.
  }, 60_000);
});
