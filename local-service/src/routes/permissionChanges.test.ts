import { beforeEach, expect, it } from 'vitest';
import { hierarchyIds, hierarchyServerSeed } from '../roleFixtures.js';
import { useLocalService, type Who } from '../testing.js';

// One rule for the role editor and the rule editors: nobody grants or takes
// away a permission they do not hold. On the role ladder Bob manages roles
// and channels (Manage Roles, Edit Channels, Kick Members) but lacks Manage
// Messages; the Helper role ranks below him. Alice, the owner, sets the
// starting state of each case.

const { call, as } = useLocalService();
const { server, channel: ladder, roles: r } = hierarchyIds;
const base = `/api/servers/${server}`;
let category = '';

beforeEach(async () => {
  await call('POST', '/__test__/seed', { body: { servers: [hierarchyServerSeed()] } });
  category = (await call('POST', `${base}/channels/categories`, as('alice', { name: 'stage' }))).body.id;
});

const helperRule = (allowPermissions: string[]) => ({ targetType: 'Role', targetRoleId: r.helper, targetUserId: null, allowPermissions, denyPermissions: [] });

/** Each editor's save of the Helper role's permissions, as its route takes it. */
const editors: Record<string, (who: Who, permissions: string[]) => ReturnType<typeof call>> = {
  'the role editor': (who, permissions) => call('PATCH', `${base}/roles/${r.helper}`, as(who, { name: 'Helper', colorHex: null, permissions, displaySeparately: false, mentionable: false })),
  'a channel rule': (who, permissions) => call('PUT', `${base}/channels/${ladder}/permissions`, as(who, { overrides: [helperRule(permissions)] })),
  'a category rule': (who, permissions) => call('PUT', `${base}/categories/${category}/permissions`, as(who, { overrides: [helperRule(permissions)] })),
};

const cases = Object.keys(editors).flatMap((editor) =>
  (
    [
      ['grants', 'ManageMessages', [], ['ManageMessages'], false],
      ['removes', 'ManageMessages', ['ManageMessages'], [], false],
      ['grants', 'KickMembers', [], ['KickMembers'], true],
      ['removes', 'KickMembers', ['KickMembers'], [], true],
    ] as const
  ).map(([action, permission, before, after, allowed]) => [editor, action, permission, allowed, before, after] as const),
);

it.each(cases)('through %s, Bob %s %s: allowed %s', async (editor, _action, _permission, allowed, before, after) => {
  const save = editors[editor]!;
  expect((await save('alice', [...before])).status).toBeLessThan(300);
  const answer = await save('bob', [...after]);
  if (allowed) expect(answer.status).toBeLessThan(300);
  else expect(answer).toMatchObject({ status: 403, body: { code: 'moderation.role_permission_escalation' } });
});
