// A server with a deep role ladder, for tests of the hierarchy: seed it with
// POST /__test__/seed. Alice owns it; Bob manages roles from position 5;
// Carol is an administrator at position 3; Dave holds only the default role.
import type { SeedServer } from './control.js';
import { fixtureIds } from './fixtures.js';
import type { Permission } from './access/permissions.js';
import { defaultMemberPermissions } from './access/permissions.js';

const rolePrefix = '5e6f7a8b-9cad-4ebf-8c0d-6e7f8a9b0c';

export const hierarchyIds = {
  server: '5e6f7a8b-9cad-4ebf-8c0d-6e7f8a9b0000',
  channel: '5e6f7a8b-9cad-4ebf-8c0d-6e7f8a9b0101',
  hiddenChannel: '5e6f7a8b-9cad-4ebf-8c0d-6e7f8a9b0102',
  roles: {
    everyone: `${rolePrefix}00`,
    top: `${rolePrefix}06`,
    manager: `${rolePrefix}05`,
    helper: `${rolePrefix}04`,
    admin: `${rolePrefix}03`,
    greeter: `${rolePrefix}02`,
    newcomer: `${rolePrefix}01`,
  },
} as const;

export function hierarchyServerSeed(): SeedServer {
  const { users } = fixtureIds;
  const r = hierarchyIds.roles;
  const role = (id: string, name: string, position: number, permissions: Permission[] = []) => ({ id, name, position, colorHex: null, permissions });
  return {
    id: hierarchyIds.server,
    name: 'Role Ladder',
    ownerId: users.alice,
    roles: [
      { ...role(r.everyone, '@everyone', 0, defaultMemberPermissions), isSystemDefault: true },
      role(r.top, 'Top', 6, ['ManageRoles', 'KickMembers']),
      role(r.manager, 'Manager', 5, ['ManageRoles', 'EditChannels', 'KickMembers']),
      role(r.helper, 'Helper', 4),
      role(r.admin, 'Admins', 3, ['Administrator']),
      role(r.greeter, 'Greeter', 2),
      role(r.newcomer, 'Newcomer', 1),
    ],
    members: [
      { userId: users.alice },
      { userId: users.bob, roleIds: [r.everyone, r.manager] },
      { userId: users.carol, roleIds: [r.everyone, r.admin] },
      { userId: users.dave, roleIds: [r.everyone] },
    ],
    channels: [
      { id: hierarchyIds.channel, name: 'ladder', type: 'text', position: 0 },
      { id: hierarchyIds.hiddenChannel, name: 'backstage', type: 'text', position: 1 },
    ],
    categories: [],
  };
}
