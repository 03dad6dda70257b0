import { beforeEach, describe, expect, it } from 'vitest';
import { fixtureIds } from '../fixtures.js';
import { socialFixtureIds } from '../socialFixtures.js';
import { useLocalService, type Who } from '../testing.js';

// Sitting in a voice room needs what joining it needs. Carol, a plain member,
// sits in Lobby; Bob moderates (Move Members); Alice owns the server. Whatever
// takes View or Connect away from Carol takes her out of the room, for every
// page alike, and nobody moves her into a room she may not see or join.

const local = useLocalService();
const { call, as, published } = local;
const { lounge } = fixtureIds.servers;
const { voice } = fixtureIds.loungeCategories;
const { carol } = fixtureIds.users;
const { lobby } = socialFixtureIds.channels;

const everyoneDenies = (...denyPermissions: string[]) => ({ targetType: 'Everyone', targetRoleId: null, targetUserId: null, allowPermissions: [], denyPermissions });
const roleMay = (roleId: string, ...allowPermissions: string[]) => ({ targetType: 'Role', targetRoleId: roleId, targetUserId: null, allowPermissions, denyPermissions: [] });
// The moderators (Bob, seated in Lobby) keep both throughout, so they still follow the room.
const moderatorsMay = (...allowPermissions: string[]) => roleMay(fixtureIds.loungeRoles.moderator, ...allowPermissions);

async function ok(method: string, path: string, body?: unknown) {
  const answer = await call(method, path, as('alice', body));
  expect(answer.status, `${method} ${path}`).toBeLessThan(300);
  return answer.body;
}

const setRules = (path: string, overrides: unknown[]) => ok('PUT', `/api/servers/${lounge}/${path}/permissions`, { overrides });

/** Lobby open only to a "Guest" role, which Carol holds; the role's id. */
async function guestOnlyLobby(): Promise<string> {
  const guest = await ok('POST', `/api/servers/${lounge}/roles`, { name: 'Guest', permissions: [] });
  await setRules(`channels/${lobby}`, [everyoneDenies('Connect'), roleMay(guest.id, 'Connect'), moderatorsMay('Connect')]);
  await ok('PUT', `/api/servers/${lounge}/members/${carol}/roles`, { roleIds: [guest.id] });
  return guest.id;
}

const inLobby = async (who: Who) => {
  const rooms = (await call('GET', `/api/servers/${lounge}/voice-state`, as(who))).body as Array<{ channelId: string; participants: Array<{ userId: string }> }>;
  return rooms.find((room) => room.channelId === lobby)?.participants.some((entry) => entry.userId === carol) ?? false;
};

describe('a member who loses View or Connect while in a voice room', () => {
  const changes: Array<[string, (guest: string) => Promise<unknown>]> = [
    ['a rule on the channel hides it', () => setRules(`channels/${lobby}`, [everyoneDenies('ViewChannel'), moderatorsMay('ViewChannel', 'Connect')])],
    ['a rule on the channel closes it', () => setRules(`channels/${lobby}`, [everyoneDenies('Connect'), moderatorsMay('Connect')])],
    ['a rule on its category hides it', () => setRules(`categories/${voice}`, [everyoneDenies('ViewChannel'), moderatorsMay('ViewChannel')])],
    ['her roles change', () => ok('PUT', `/api/servers/${lounge}/members/${carol}/roles`, { roleIds: [] })],
    ['the role that let her in is deleted', (guest) => ok('DELETE', `/api/servers/${lounge}/roles/${guest}`)],
  ];

  it.each(changes)('is taken out when %s, for the member, the manager and the owner, and everyone hears it', async (_change, change) => {
    const guest = await guestOnlyLobby();
    expect((await call('POST', `/api/channels/${lobby}/voice/join`, as('carol'))).status).toBe(200);
    const bobHub = await local.hub('bob');
    await bobHub.invoke('JoinServer', lounge);
    const carolHub = await local.hub('carol');
    await carolHub.invoke('JoinServer', lounge);
    expect(await inLobby('bob')).toBe(true);
    published.length = 0;

    await change(guest);

    for (const who of ['carol', 'bob', 'alice'] as const) expect(await inLobby(who), who).toBe(false);
    const carolLeft = (hub: typeof bobHub) =>
      (hub.events('VoiceStateChanged') as Array<{ action: string; userId: string; channelId: string }>).filter((event) => event.action === 'left' && event.userId === carol && event.channelId === lobby).length;
    await expect.poll(() => carolLeft(bobHub)).toBe(1);
    await expect.poll(() => carolLeft(carolHub)).toBe(1);
    // The seated occupant, who keeps both, stays.
    const rooms = (await call('GET', `/api/servers/${lounge}/voice-state`, as('alice'))).body;
    expect(rooms.find((room: { channelId: string }) => room.channelId === lobby)?.participants.map((entry: { userId: string }) => entry.userId)).toEqual([fixtureIds.users.bob]);
  });

  it('stays when a change leaves her both', async () => {
    await guestOnlyLobby();
    await call('POST', `/api/channels/${lobby}/voice/join`, as('carol'));
    published.length = 0;
    await ok('PATCH', `/api/servers/${lounge}/channels/${lobby}`, { name: 'Lobby 2' });
    expect(await inLobby('bob')).toBe(true);
    expect(published.filter((event) => event.target === 'VoiceStateChanged')).toEqual([]);
  });
});

describe('moving a member into a voice room', () => {
  let stage: string;
  beforeEach(async () => {
    stage = (await ok('POST', `/api/servers/${lounge}/channels`, { name: 'Stage', type: 'voice', categoryId: voice })).id;
    await call('POST', `/api/channels/${lobby}/voice/join`, as('carol'));
  });

  const move = (who: Who) => call('PUT', `/api/servers/${lounge}/members/${carol}/voice-channel`, as(who, { channelId: stage }));

  it.each([
    ['she may not see', [everyoneDenies('ViewChannel'), moderatorsMay('ViewChannel')]],
    ['she may not join', [everyoneDenies('Connect')]],
  ])('is refused into a room %s, by the manager and by the owner alike', async (_case, rules) => {
    await setRules(`channels/${stage}`, rules);
    for (const who of ['bob', 'alice'] as const) expect(await move(who), who).toMatchObject({ status: 403, body: { code: 'moderation.forbidden' } });
    expect(await inLobby('alice')).toBe(true);
    // The member herself may not move anyone.
    expect((await move('carol')).status).toBe(403);
  });

  it('is done into a room she may join', async () => {
    expect((await move('bob')).status).toBe(204);
    expect(await inLobby('alice')).toBe(false);
  });
});
