import { beforeEach, describe, expect, it } from 'vitest';
import { fixtureIds } from '../fixtures.js';
import { hierarchyIds, hierarchyServerSeed } from '../roleFixtures.js';
import { useLocalService, type Who } from '../testing.js';

const { call, as, published } = useLocalService();
const { server, roles: r } = hierarchyIds;
const base = `/api/servers/${server}`;

beforeEach(async () => {
  await call('POST', '/__test__/seed', { body: { servers: [hierarchyServerSeed()] } });
});

const roleNames = async () => ((await call('GET', `${base}/roles`, as('alice'))).body as Array<{ name: string }>).map((role) => role.name);
const fullOrder = [r.top, r.manager, r.helper, r.admin, r.greeter, r.newcomer];
const patch = (fields: Record<string, unknown>) => ({ name: 'Greeter', colorHex: null, permissions: [], displaySeparately: false, mentionable: false, ...fields });

describe('role hierarchy', () => {
  it.each([
    // who, role, allowed
    ['bob', r.greeter, true],
    ['bob', r.helper, true],
    ['bob', r.manager, false],
    ['bob', r.top, false],
    ['carol', r.greeter, true],
    ['carol', r.admin, false],
    ['carol', r.helper, false],
    ['alice', r.top, true],
  ] as const)('%s editing role %s → %s', async (who, roleId, allowed) => {
    const answer = await call('PATCH', `${base}/roles/${roleId}`, { ...as(who), body: patch({ name: 'Renamed' }) });
    expect(answer.status).toBe(allowed ? 200 : 403);
    if (!allowed) expect(answer.body.code).toBe('moderation.role_hierarchy');
  });

  it('refuses to hand out a permission the actor lacks, but lets an administrator grant anything below', async () => {
    const escalate = await call('PATCH', `${base}/roles/${r.greeter}`, { ...as('bob'), body: patch({ permissions: ['Administrator'] }) });
    expect(escalate).toMatchObject({ status: 403, body: { code: 'moderation.role_permission_escalation' } });
    expect((await call('PATCH', `${base}/roles/${r.greeter}`, { ...as('bob'), body: patch({ permissions: ['KickMembers', 'ManageRoles'] }) })).status).toBe(200);
    expect((await call('PATCH', `${base}/roles/${r.greeter}`, { ...as('carol'), body: patch({ permissions: ['Administrator'] }) })).status).toBe(200);
  });

  it('changes only the permissions of the default role, and stores colours upper-cased', async () => {
    const everyone = await call('PATCH', `${base}/roles/${r.everyone}`, { ...as('bob'), body: patch({ name: 'all', mentionable: true, permissions: ['ViewChannel'] }) });
    expect(everyone.body).toMatchObject({ name: '@everyone', mentionable: false, permissions: ['ViewChannel'] });
    const coloured = await call('PATCH', `${base}/roles/${r.greeter}`, { ...as('bob'), body: patch({ colorHex: '#aabbcc' }) });
    expect(coloured.body.colorHex).toBe('#AABBCC');
    expect((await call('PATCH', `${base}/roles/${r.greeter}`, { ...as('bob'), body: patch({ name: '   ' }) })).body.code).toBe('moderation.role_name_required');
    expect(published.filter((event) => event.target === 'ServerRolesChanged')).toHaveLength(2);
  });

  it('keeps roles out of reach at the head of the order', async () => {
    const moved = [r.top, r.manager, r.newcomer, r.helper, r.admin, r.greeter];
    expect((await call('PUT', `${base}/roles/order`, { ...as('bob'), body: { roleIds: moved } })).status).toBe(204);
    expect(await roleNames()).toEqual(['Top', 'Manager', 'Newcomer', 'Helper', 'Admins', 'Greeter', '@everyone']);
    const above = [r.top, r.helper, r.manager, r.admin, r.greeter, r.newcomer];
    expect((await call('PUT', `${base}/roles/order`, { ...as('bob'), body: { roleIds: above } })).body.code).toBe('moderation.role_hierarchy');
    expect((await call('PUT', `${base}/roles/order`, { ...as('bob'), body: { roleIds: fullOrder.slice(1) } })).body.code).toBe('moderation.role_invalid');
    expect((await call('PUT', `${base}/roles/order`, { ...as('bob'), body: { roleIds: [...fullOrder, r.everyone] } })).body.code).toBe('moderation.role_invalid');
    // The owner reorders freely.
    expect((await call('PUT', `${base}/roles/order`, { ...as('alice'), body: { roleIds: [...fullOrder].reverse() } })).status).toBe(204);
    expect((await roleNames())[0]).toBe('Newcomer');
  });

  it('creates roles at the bottom and deletes only reachable ones, taking them off members and rules', async () => {
    expect((await call('POST', `${base}/roles`, { ...as('dave'), body: {} })).body.code).toBe('moderation.role_forbidden');
    const created = await call('POST', `${base}/roles`, { ...as('bob'), body: {} });
    expect(created.body).toMatchObject({ name: 'new role', position: 1, permissions: [] });
    expect((await roleNames()).at(-2)).toBe('new role');
    expect((await call('DELETE', `${base}/roles/${r.top}`, as('bob'))).status).toBe(403);
    expect((await call('DELETE', `${base}/roles/${r.everyone}`, as('alice'))).status).toBe(400);
    await call('PUT', `${base}/channels/${hierarchyIds.channel}/permissions`, {
      ...as('alice'),
      body: { overrides: [{ targetType: 'Role', targetRoleId: r.admin, targetUserId: null, allowPermissions: [], denyPermissions: ['SendMessages'] }] },
    });
    expect((await call('DELETE', `${base}/roles/${r.admin}`, as('bob'))).status).toBe(204);
    const members = (await call('GET', `${base}/members`, as('alice'))).body as Array<{ userId: string; roleIds: string[] }>;
    expect(members.flatMap((member) => member.roleIds)).not.toContain(r.admin);
    expect((await call('GET', `${base}/channels/${hierarchyIds.channel}/permissions`, as('alice'))).body).toEqual([]);
  });
});

describe('channel visibility', () => {
  it('hides a channel whose rules deny ViewChannel, for the member concerned only', async () => {
    const listed = async (who: Who) =>
      ((await call('GET', `${base}/channels`, as(who))).body as Array<{ name: string }>).map((channel) => channel.name);
    const saved = await call('PUT', `${base}/channels/${hierarchyIds.hiddenChannel}/permissions`, {
      ...as('alice'),
      body: { overrides: [{ targetType: 'Everyone', targetRoleId: null, targetUserId: null, allowPermissions: [], denyPermissions: ['ViewChannel'] }, { targetType: 'Member', targetRoleId: null, targetUserId: fixtureIds.users.dave, allowPermissions: ['ViewChannel'], denyPermissions: [] }] },
    });
    expect(saved.status).toBe(204);
    expect(await listed('bob')).toEqual(['ladder']);
    expect(await listed('dave')).toEqual(['ladder', 'backstage']);
    // Administrators and the owner stand above the rules.
    expect(await listed('carol')).toEqual(['ladder', 'backstage']);
    expect(await listed('alice')).toEqual(['ladder', 'backstage']);
    expect(published.some((event) => event.target === 'ChannelLayoutChanged')).toBe(true);
  });
});
