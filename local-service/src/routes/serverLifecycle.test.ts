import { describe, expect, it } from 'vitest';
import { fixtureIds, fixtureInviteCodes } from '../fixtures.js';
import { invitesOf } from '../records/inviteState.js';
import { socialFixtureIds } from '../socialFixtures.js';
import { socialOf } from '../records/socialState.js';
import { useLocalService, type Who } from '../testing.js';

const local = useLocalService();
const { call, as, published } = local;

const { alice, bob, carol } = fixtureIds.users;
const { lounge, studyHall } = fixtureIds.servers;

const serverIds = async (who: Who) =>
  (await call('GET', '/api/servers', as(who))).body.map((server: { id: string }) => server.id);

describe('creating a server', () => {
  it('makes the caller its owner, with a default role and a text channel, and tells nobody else', async () => {
    const created = await call('POST', '/api/servers', { ...as('bob'), body: { name: '  Night Shift  ' } });
    expect(created.status).toBe(200);
    expect(created.body).toMatchObject({ name: 'Night Shift', ownerId: bob, memberCount: 1, iconUrl: null, backgroundUrl: null });
    expect(created.body.currentUserPermissions).toContain('Administrator');
    const id = created.body.id as string;

    expect(await serverIds('bob')).toEqual([lounge, studyHall, id]);
    expect(await serverIds('carol')).not.toContain(id);
    expect((await call('GET', `/api/servers/${id}`, as('carol'))).status).toBe(404);

    const channels = (await call('GET', `/api/servers/${id}/channels`, as('bob'))).body;
    expect(channels).toMatchObject([{ name: 'general', type: 'text', categoryId: null }]);
    const roles = (await call('GET', `/api/servers/${id}/roles`, as('bob'))).body;
    expect(roles).toMatchObject([{ name: '@everyone', isSystemDefault: true }]);
    expect((await call('GET', `/api/servers/${id}/members`, as('bob'))).body).toMatchObject([{ userId: bob, roleIds: [roles[0].id] }]);
    expect(published).toEqual([]);
  });

  it.each([
    [{ name: '   ' }, 'moderation.server_name_required'],
    [{}, 'moderation.server_name_required'],
    [{ name: 7 }, 'moderation.server_name_required'],
    [{ name: 'x'.repeat(101) }, 'moderation.server_name_too_long'],
  ])('refuses %j', async (body, code) => {
    expect(await call('POST', '/api/servers', { ...as('alice'), body })).toMatchObject({ status: 400, body: { code } });
    expect(await serverIds('alice')).toEqual([lounge, studyHall]);
  });

  it('takes a name of exactly 100 characters', async () => {
    expect((await call('POST', '/api/servers', { ...as('alice'), body: { name: 'é'.repeat(100) } })).status).toBe(200);
  });
});

describe('joining a server', () => {
  it('tells the members who were there already, not the one who joined', async () => {
    const joined = await call('POST', `/api/invites/${fixtureInviteCodes.studyHall}/join`, as('carol'));
    expect(joined.status).toBe(200);
    expect(published).toEqual([{ target: 'ServerMembersChanged', payload: { serverId: studyHall }, audience: { userIds: [bob, alice] } }]);
    // A refused second join tells nobody.
    published.length = 0;
    expect((await call('POST', `/api/invites/${fixtureInviteCodes.studyHall}/join`, as('carol'))).status).toBe(409);
    expect(published).toEqual([]);
  });
});

describe('leaving a server', () => {
  it('drops the membership, takes the member out of its voice rooms and tells the others', async () => {
    // Bob sits in the Lounge's voice channel in the fixtures.
    expect((await call('DELETE', `/api/servers/${lounge}/membership`, as('bob'))).status).toBe(204);
    expect(await serverIds('bob')).toEqual([studyHall]);
    expect((await call('GET', `/api/servers/${lounge}`, as('bob'))).status).toBe(404);
    expect((await call('GET', `/api/servers/${lounge}/voice-state`, as('alice'))).body).toEqual([]);
    expect(published).toEqual([
      { target: 'VoiceStateChanged', payload: { action: 'left', channelId: socialFixtureIds.channels.lobby, userId: bob }, audience: { userIds: [alice, carol] } },
      { target: 'ServerMembersChanged', payload: { serverId: lounge }, audience: { userIds: [alice, carol] } },
    ]);
  });

  it('keeps the owner, and outsiders learn nothing', async () => {
    expect(await call('DELETE', `/api/servers/${lounge}/membership`, as('alice'))).toMatchObject({
      status: 400,
      body: { code: 'moderation.owner_cannot_leave' },
    });
    expect(await call('DELETE', `/api/servers/${studyHall}/membership`, as('carol'))).toMatchObject({
      status: 404,
      body: { code: 'moderation.server_not_found' },
    });
    expect(published).toEqual([]);
  });
});

describe('deleting a server', () => {
  it('is the owner\u2019s alone', async () => {
    expect(await call('DELETE', `/api/servers/${lounge}`, as('bob'))).toMatchObject({ status: 403, body: { code: 'moderation.server_delete_forbidden' } });
    expect(await call('DELETE', `/api/servers/${studyHall}`, as('carol'))).toMatchObject({ status: 404 });
    expect(await serverIds('bob')).toEqual([lounge, studyHall]);
    expect(published).toEqual([]);
  });

  it('removes everything of the server and tells the other members', async () => {
    expect((await call('DELETE', `/api/servers/${lounge}`, as('alice'))).status).toBe(204);
    expect(published).toEqual([{ target: 'ServerRemoved', payload: { serverId: lounge }, audience: { userIds: [bob, carol] } }]);
    for (const who of ['alice', 'bob', 'carol'] as const) expect(await serverIds(who)).not.toContain(lounge);
    expect((await call('GET', `/api/channels/${socialFixtureIds.channels.general}/messages`, as('alice'))).status).toBe(404);

    const state = socialOf(local.service.core.state);
    const left = [
      [...state.channels.values()].filter((channel) => channel.serverId === lounge),
      [...state.categories.values()].filter((category) => category.serverId === lounge),
      [...state.roles.values()].filter((role) => role.serverId === lounge),
      [...state.messages.values()].filter((message) => message.channelId === socialFixtureIds.channels.general),
      [...state.commands.values()].filter((command) => command.serverId === lounge),
      [...state.notifications.values()].filter((notification) => notification.serverId === lounge),
      [...state.readMarkers.keys()].filter((key) => key.endsWith(socialFixtureIds.channels.general)),
    ];
    expect(left.map((list) => list.length)).toEqual([0, 0, 0, 0, 0, 0, 0]);
    expect(state.voiceRooms.has(socialFixtureIds.channels.lobby)).toBe(false);
    expect([...invitesOf(state).values()].filter((invite) => invite.serverId === lounge)).toEqual([]);
    expect((await call('POST', `/api/invites/${fixtureInviteCodes.lounge}/join`, as('dave'))).status).toBe(404);
    expect(state.members.has(lounge)).toBe(false);
  });
});
