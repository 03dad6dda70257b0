import { describe, expect, it } from 'vitest';
import { crowdFixtureIds, crowdSeed } from '../crowdFixture.js';
import { fixtureIds, fixtureInviteCodes } from '../fixtures.js';
import { useLocalService } from '../testing.js';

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
