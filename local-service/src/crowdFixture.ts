// A large server for the members panel: Alice owns it, Bob is in it, and
// enough generated members fill several directory pages. Seeded on demand
// (Control.seed), so the demo's own servers and counts stay as they are.
import type { SeedInput } from './control.js';
import { fixtureIds } from './fixtures.js';
import { defaultMemberPermissions } from './access/permissions.js';

export const crowdFixtureIds = {
  server: '8a2b3c4d-5e6f-4a7b-9c8d-1e2f3a4b5c91',
  everyone: '9b3c4d5e-6f7a-4b8c-8d9e-2f3a4b5c6d91',
  crew: '9b3c4d5e-6f7a-4b8c-8d9e-2f3a4b5c6d92',
  hosts: '9b3c4d5e-6f7a-4b8c-8d9e-2f3a4b5c6d93',
  channel: 'ac4d5e6f-7a8b-4c9d-9eaf-3a4b5c6d7e91',
} as const;

/** The crowd's generated accounts sign in with their username as password. */
function crowdUsername(index: number): string {
  return `crowd${String(index).padStart(3, '0')}`;
}

/** "Crowd Hall" with `size` members in all (Alice, Bob and generated ones). */
export function crowdSeed(size = 300): SeedInput {
  const generated = Array.from({ length: Math.max(0, size - 2) }, (_, index) => {
    const username = crowdUsername(index + 1);
    return { id: `c0ffee00-0000-4000-8000-${String(index + 1).padStart(12, '0')}`, username, password: username, displayName: `Crowd ${String(index + 1).padStart(3, '0')}` };
  });
  const { alice, bob } = fixtureIds.users;
  return {
    users: generated,
    servers: [
      {
        id: crowdFixtureIds.server,
        name: 'Crowd Hall',
        ownerId: alice,
        roles: [
          { id: crowdFixtureIds.everyone, name: '@everyone', position: 0, colorHex: null, isSystemDefault: true, permissions: defaultMemberPermissions },
          { id: crowdFixtureIds.crew, name: 'Crew', position: 1, colorHex: '#f2b45a', displaySeparately: true, permissions: [...defaultMemberPermissions, 'MuteMembers'] },
          { id: crowdFixtureIds.hosts, name: 'Hosts', position: 2, colorHex: '#7bd3ff', displaySeparately: true, permissions: [...defaultMemberPermissions, 'KickMembers', 'TimeoutMembers'] },
        ],
        members: [{ userId: alice }, { userId: bob }, ...generated.map((user) => ({ userId: user.id }))],
        channels: [{ id: crowdFixtureIds.channel, name: 'lobby', type: 'text', position: 0 }],
        categories: [],
      },
    ],
  };
}
