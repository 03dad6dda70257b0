import { beforeEach, describe, expect, it } from 'vitest';
import { fixtureIds } from '../fixtures.js';
import { hierarchyIds, hierarchyServerSeed } from '../roleFixtures.js';
import { socialFixtureIds } from '../socialFixtures.js';
import { useLocalService, type Who } from '../testing.js';

// Channel and category rules, tried from outside: on the role ladder Dave is a
// plain member, Bob a manager (Manage Roles, Edit Channels, no Manage
// Messages) at rank 5 below Top, Carol an administrator at rank 3, Alice the
// owner. Writing rules follows the rules of editing roles; a channel hidden
// from someone is out of their reach on every route; what a channel answers
// as someone's permissions is what its routes allow.

const local = useLocalService();
const { call, as } = local;
const { server, channel: ladder, hiddenChannel: backstage, roles: r } = hierarchyIds;
const { users } = fixtureIds;
const base = `/api/servers/${server}`;

beforeEach(async () => {
  await call('POST', '/__test__/seed', { body: { servers: [hierarchyServerSeed()] } });
});

type Target = { targetType: 'Everyone' } | { targetType: 'Role'; targetRoleId: string } | { targetType: 'Member'; targetUserId: string };
const rule = (target: Target, allowPermissions: string[], denyPermissions: string[] = []) => ({
  targetRoleId: null,
  targetUserId: null,
  ...target,
  allowPermissions,
  denyPermissions,
});
const everyone: Target = { targetType: 'Everyone' };
const role = (targetRoleId: string): Target => ({ targetType: 'Role', targetRoleId });
const member = (targetUserId: string): Target => ({ targetType: 'Member', targetUserId });

const putRules = (who: Who, path: string, overrides: unknown[]) => call('PUT', `${path}/permissions`, as(who, { overrides }));
const channelPath = (channelId: string) => `${base}/channels/${channelId}`;

async function ownerMessage(channelId: string): Promise<string> {
  const sent = await call('POST', `/api/channels/${channelId}/messages`, as('alice', { content: 'from the owner' }));
  expect(sent.status).toBe(200);
  return sent.body.id;
}

const listed = async (who: Who) => (await call('GET', `${base}/channels`, as(who))).body as Array<{ id: string; effectivePermissions: string[]; position: number; categoryId: string | null }>;

describe('writing channel rules', () => {
  it.each([
    ['bob', 'allows @everyone Manage Messages', 'moderation.role_permission_escalation', [rule(everyone, ['ManageMessages'])]],
    ['bob', 'allows his own role Administrator and Manage Messages', 'moderation.role_hierarchy', [rule(role(r.manager), ['Administrator', 'ManageMessages'])]],
    ['bob', 'allows himself Ban Members', 'moderation.role_hierarchy', [rule(member(users.bob), ['BanMembers'])]],
    ['bob', 'denies View and Send to the role above him', 'moderation.role_hierarchy', [rule(role(r.top), [], ['ViewChannel', 'SendMessages'])]],
    ['bob', 'denies Send to the owner', 'moderation.role_hierarchy', [rule(member(users.alice), [], ['SendMessages'])]],
    ['bob', 'denies a role below him Manage Messages, which he lacks', 'moderation.role_permission_escalation', [rule(role(r.helper), [], ['ManageMessages'])]],
    ['bob', 'allows a role below him Ban Members', 'moderation.role_permission_escalation', [rule(role(r.greeter), ['BanMembers'])]],
    ['bob', 'denies Send to a role below him', null, [rule(role(r.helper), [], ['SendMessages'])]],
    ['bob', 'allows View to a member below him and @everyone Edit Channels', null, [rule(member(users.carol), ['ViewChannel']), rule(everyone, ['EditChannels'])]],
    ['carol', 'as an administrator, allows a role below her Manage Messages', null, [rule(role(r.greeter), ['ManageMessages'])]],
    ['carol', 'as an administrator, denies Send to a higher member', 'moderation.role_hierarchy', [rule(member(users.bob), [], ['SendMessages'])]],
    ['dave', 'as a plain member, denies @everyone Send', 'channels.overrides_forbidden', [rule(everyone, [], ['SendMessages'])]],
    ['alice', 'as the owner, allows Bob\'s role Administrator and Manage Messages', null, [rule(role(r.manager), ['Administrator', 'ManageMessages'])]],
  ] as const)('%s %s: %s', async (who, _case, code, overrides) => {
    const answer = await putRules(who, channelPath(ladder), [...overrides]);
    if (code === null) expect(answer.status).toBe(204);
    else expect(answer).toMatchObject({ status: 403, body: { code } });
  });

  it('judges what a save changes: a rule from above may stay as it is, but not be dropped', async () => {
    const fromAbove = rule(role(r.top), ['ManageMessages']);
    expect((await putRules('alice', channelPath(ladder), [fromAbove])).status).toBe(204);
    expect((await putRules('bob', channelPath(ladder), [fromAbove, rule(role(r.helper), [], ['SendMessages'])])).status).toBe(204);
    expect((await putRules('bob', channelPath(ladder), [])).body.code).toBe('moderation.role_hierarchy');
  });

  it('holds the same rules for a category, against what the writer holds under it', async () => {
    const category = (await call('POST', `${base}/channels/categories`, as('alice', { name: 'stage' }))).body.id as string;
    const categoryPath = `${base}/categories/${category}`;
    expect((await putRules('bob', categoryPath, [rule(everyone, ['ManageMessages'])])).body.code).toBe('moderation.role_permission_escalation');
    expect((await putRules('bob', categoryPath, [rule(role(r.top), [], ['ViewChannel'])])).body.code).toBe('moderation.role_hierarchy');
    expect((await putRules('dave', categoryPath, [rule(everyone, [], ['SendMessages'])])).body.code).toBe('channels.overrides_forbidden');
    expect((await putRules('alice', categoryPath, [rule(role(r.manager), [], ['SendMessages'])])).status).toBe(204);
    // Send is now denied to Bob under the category, so he can no longer hand it out there.
    expect((await putRules('bob', categoryPath, [rule(role(r.manager), [], ['SendMessages']), rule(role(r.helper), ['SendMessages'])])).body.code).toBe(
      'moderation.role_permission_escalation',
    );
  });

  it('answers as effective only what the channel allows: a rule allowing Administrator shows and grants nothing', async () => {
    const message = await ownerMessage(ladder);
    expect((await putRules('alice', channelPath(ladder), [rule(member(users.dave), ['Administrator'])])).status).toBe(204);
    const shown = (await listed('dave')).find((channel) => channel.id === ladder)!.effectivePermissions;
    expect(shown).not.toContain('Administrator');
    expect(shown).not.toContain('ManageMessages');
    expect((await call('PUT', `/api/channels/${ladder}/messages/${message}/pin`, as('dave'))).status).toBe(403);

    expect((await putRules('alice', channelPath(ladder), [rule(member(users.dave), ['ManageMessages'])])).status).toBe(204);
    expect((await listed('dave')).find((channel) => channel.id === ladder)!.effectivePermissions).toContain('ManageMessages');
    expect((await call('PUT', `/api/channels/${ladder}/messages/${message}/pin`, as('dave'))).status).toBe(200);
  });
});

describe('a channel hidden from the one who acts', () => {
  beforeEach(async () => {
    expect((await putRules('alice', channelPath(ladder), [rule(role(r.manager), [], ['ViewChannel']), rule(member(users.dave), [], ['ViewChannel'])])).status).toBe(204);
  });

  it.each([
    ['dave', 403],
    ['bob', 403],
    ['alice', 200],
  ] as const)('as %s, renaming it and reading its rules answer %i', async (who: Who, status) => {
    expect((await call('PATCH', channelPath(ladder), as(who, { name: 'renamed' }))).status).toBe(status);
    expect((await call('GET', `${channelPath(ladder)}/permissions`, as(who))).status).toBe(status);
  });

  it('keeps the manager from replacing or deleting its rules and from deleting it', async () => {
    const refused = await putRules('bob', channelPath(ladder), []);
    expect(refused).toMatchObject({ status: 403, body: { code: 'channels.forbidden' } });
    expect((await call('DELETE', channelPath(ladder), as('bob'))).status).toBe(403);
    expect((await call('GET', `${channelPath(ladder)}/permissions`, as('alice'))).body).toHaveLength(2);
  });
});

describe('a channel whose history may not be read', () => {
  beforeEach(async () => {
    expect((await putRules('alice', channelPath(ladder), [rule(everyone, [], ['ReadMessageHistory'])])).status).toBe(204);
  });

  it.each([
    ['dave', 403],
    ['bob', 403],
    ['alice', 200],
  ] as const)('as %s, the history answers %i and sending still works', async (who: Who, history) => {
    expect((await call('GET', `/api/channels/${ladder}/messages`, as(who))).status).toBe(history);
    expect((await call('POST', `/api/channels/${ladder}/messages`, as(who, { content: `from ${who}` }))).status).toBe(200);
  });

  it('refuses sending once Send is denied too', async () => {
    expect((await putRules('alice', channelPath(ladder), [rule(everyone, [], ['ReadMessageHistory', 'SendMessages'])])).status).toBe(204);
    expect((await call('POST', `/api/channels/${ladder}/messages`, as('dave', { content: 'hi' }))).body.code).toBe('messages.operation_forbidden');
  });
});

describe('saving the layout of channels the arranger partly sees', () => {
  const topLevel = async () => {
    const categories = (await call('GET', `${base}/channels/categories`, as('alice'))).body as Array<{ id: string; position: number }>;
    const channels = (await listed('alice')).filter((channel) => channel.categoryId === null);
    return [...categories, ...channels].sort((a, b) => a.position - b.position);
  };

  beforeEach(async () => {
    const manager = hierarchyServerSeed().roles!.find((entry) => entry.id === r.manager)!;
    expect((await call('PATCH', `${base}/roles/${r.manager}`, as('alice', { permissions: [...manager.permissions, 'ManageChannelOrder'] }))).status).toBe(200);
    expect((await putRules('alice', channelPath(backstage), [rule(role(r.manager), [], ['ViewChannel'])])).status).toBe(204);
    for (const name of ['cat1', 'cat2']) expect((await call('POST', `${base}/channels/categories`, as('alice', { name }))).status).toBe(200);
  });

  it('merges the manager\'s order into the whole one, numbering every entry without ties', async () => {
    const [cat1, cat2] = (await topLevel()).filter((entry) => !('categoryId' in entry));
    const body = { categories: [{ id: cat1!.id, position: 0 }, { id: cat2!.id, position: 0 }], channels: [{ id: ladder, categoryId: null, position: 1 }] };
    expect((await call('PUT', `${base}/channels/layout`, as('bob', body))).status).toBe(204);
    const after = await topLevel();
    expect(after.map((entry) => entry.position)).toEqual([0, 1, 2, 3]);
    // The hidden channel keeps its place; the manager's channel follows both categories.
    expect(after[1]!.id).toBe(backstage);
    expect(after[3]!.id).toBe(ladder);
  });

  it('refuses a plain member and numbers the owner\'s layout densely too', async () => {
    expect((await call('PUT', `${base}/channels/layout`, as('dave', { categories: [], channels: [] }))).status).toBe(403);
    const entries = await topLevel();
    const body = {
      categories: entries.filter((entry) => !('categoryId' in entry)).map((entry) => ({ id: entry.id, position: 7 })),
      channels: entries.filter((entry) => 'categoryId' in entry).map((entry) => ({ id: entry.id, categoryId: null, position: 7 })),
    };
    expect((await call('PUT', `${base}/channels/layout`, as('alice', body))).status).toBe(204);
    expect((await topLevel()).map((entry) => entry.position)).toEqual([0, 1, 2, 3]);
  });
});

describe('who sits in a hidden voice channel', () => {
  const { lounge } = fixtureIds.servers;
  const { voice } = fixtureIds.loungeCategories;
  const { lobby, general } = socialFixtureIds.channels;
  const { moderator } = fixtureIds.loungeRoles;

  beforeEach(async () => {
    const hidden = [rule(everyone, [], ['ViewChannel']), rule(role(moderator), ['ViewChannel'])];
    expect((await putRules('alice', `/api/servers/${lounge}/categories/${voice}`, hidden)).status).toBe(204);
  });

  it.each([
    ['carol, a plain member', 'carol', false],
    ['bob, a moderator let back in', 'bob', true],
    ['alice, the owner', 'alice', true],
  ] as const)('is listed to %s: %s', async (_who, who: Who, shown) => {
    expect((await call('POST', `/api/channels/${lobby}/voice/join`, as('alice'))).status).toBe(200);
    const rooms = (await call('GET', `/api/servers/${lounge}/voice-state`, as(who))).body as Array<{ channelId: string }>;
    expect(rooms.some((room) => room.channelId === lobby)).toBe(shown);
  });

  it('is told over the hub only to those who may see it', async () => {
    const hubs = { carol: await local.hub('carol'), bob: await local.hub('bob'), alice: await local.hub('alice') };
    for (const hub of Object.values(hubs)) await hub.invoke('JoinServer', lounge);
    expect((await call('POST', `/api/channels/${lobby}/voice/join`, as('alice'))).status).toBe(200);
    // Carol hears of the next message in #general, so the voice event would have come before it.
    expect((await call('POST', `/api/channels/${general}/messages`, as('alice', { content: 'after' }))).status).toBe(200);
    await expect.poll(() => hubs.carol.events('NewMessage').length).toBe(1);
    await expect.poll(() => hubs.bob.events('VoiceStateChanged').length).toBe(1);
    expect(hubs.alice.events('VoiceStateChanged')).toHaveLength(1);
    expect(hubs.carol.events('VoiceStateChanged')).toEqual([]);
  });
});
