import { beforeEach, describe, expect, it } from 'vitest';
import { fixtureIds } from '../fixtures.js';
import { socialFixtureIds } from '../socialFixtures.js';
import { socialOf } from '../records/socialState.js';
import { useLocalService, type Who } from '../testing.js';

// A channel hidden by its rules is hidden everywhere, not only in the list:
// reading, writing, the hub's channel group and the voice room all follow the
// channel's own permissions. Carol is a plain member, Bob a moderator whose
// role the rules let back in, Alice the owner.

const local = useLocalService();
const { call, as } = local;
const { lounge } = fixtureIds.servers;
const { moderator } = fixtureIds.loungeRoles;
const { random, lobby, general } = socialFixtureIds.channels;

const everyoneDenies = (...denyPermissions: string[]) => ({ targetType: 'Everyone', targetRoleId: null, targetUserId: null, allowPermissions: [], denyPermissions });
const moderatorsMay = (...allowPermissions: string[]) => ({ targetType: 'Role', targetRoleId: moderator, targetUserId: null, allowPermissions, denyPermissions: [] });

async function setRules(channelId: string, overrides: unknown[]) {
  const saved = await call('PUT', `/api/servers/${lounge}/channels/${channelId}/permissions`, as('alice', { overrides }));
  expect(saved.status).toBe(204);
}

describe('a text channel hidden from @everyone', () => {
  beforeEach(() => setRules(random, [everyoneDenies('ViewChannel'), moderatorsMay('ViewChannel')]));

  it.each([
    ['a plain member', 'carol', 403],
    ['a moderator let back in by a role rule', 'bob', 200],
    ['the owner', 'alice', 200],
  ] as const)('reading and writing as %s (%s) answers %i', async (_who, who: Who, status) => {
    expect((await call('GET', `/api/channels/${random}/messages`, as(who))).status).toBe(status);
    const sent = await call('POST', `/api/channels/${random}/messages`, as(who, { content: `hello from ${who}` }));
    expect(sent.status).toBe(status);
    if (status === 403) expect(sent.body.code).toBe('channels.forbidden');
  });

  it.each([
    ['a plain member', 'carol', false],
    ['a moderator let back in by a role rule', 'bob', true],
    ['the owner', 'alice', true],
  ] as const)('the hub lets %s (%s) join the channel group: %s', async (_who, who: Who, joins) => {
    const client = await local.hub(who);
    const answer = await client.invoke('JoinChannel', random);
    expect(answer.error === undefined).toBe(joins);
    expect(local.service.hub.connectionList().find((entry) => entry.connectionId === client.connectionId)?.groups.includes(`channel:${random}`)).toBe(joins);
  });

  it('sends none of its messages to a member who cannot see it, and no mention either', async () => {
    const carol = await local.hub('carol');
    await carol.invoke('JoinServer', lounge);
    await carol.invoke('JoinChannel', general);
    const sent = await call('POST', `/api/channels/${random}/messages`, as('alice', { content: `<@${fixtureIds.users.carol}> look` }));
    expect(sent.status).toBe(200);
    await call('POST', `/api/channels/${general}/messages`, as('alice', { content: 'after' }));
    await expect.poll(() => carol.events('NewMessage').length).toBe(1);
    expect(carol.events('NewMessage')[0]).toMatchObject({ content: 'after' });
    expect([...socialOf(local.service.core.state).notifications.values()].filter((entry) => entry.userId === fixtureIds.users.carol && entry.channelId === random)).toEqual([]);
  });
});

describe('a voice channel under rules', () => {
  it.each([
    ['hidden, as a plain member: 404', [everyoneDenies('ViewChannel')], 'carol', 404],
    ['closed to connections, as a plain member: 403', [everyoneDenies('Connect')], 'carol', 403],
    ['closed, as a moderator let back in: 200', [everyoneDenies('ViewChannel', 'Connect'), moderatorsMay('ViewChannel', 'Connect')], 'bob', 200],
    ['hidden, as the owner: 200', [everyoneDenies('ViewChannel', 'Connect')], 'alice', 200],
  ] as const)('joining when %s', async (_case, rules, who: Who, status) => {
    await setRules(lobby, [...rules]);
    expect((await call('POST', `/api/channels/${lobby}/voice/join`, as(who))).status).toBe(status);
  });
});
