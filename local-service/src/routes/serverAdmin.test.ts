import { beforeEach, describe, expect, it } from 'vitest';
import { fixtureIds, fixtureInviteCodes } from '../fixtures.js';
import { seedServerAdmin } from '../records/serverAdminState.js';
import { postUploadForm, useLocalService, type Who } from '../testing.js';
import { emojiMaxBytes, maxEmojisPerServer } from './emojis.js';

// The server settings against the local service: rename, icon and banner
// uploads through the bucket, bans, timeouts, the log, emojis and the invite list.

const local = useLocalService();
const { call, as, published: events } = local;
const lounge = `/api/servers/${fixtureIds.servers.lounge}`;
const { carol, dave, alice } = fixtureIds.users;
const png = Buffer.from([0x89, 0x50, 0x4e, 0x47, 1, 2, 3, 4]);

beforeEach(() => {
  // Dave is banned from the lounge, and an older ban of his was lifted.
  seedServerAdmin(local.service.core.state, [
    { serverId: fixtureIds.servers.lounge, userId: dave, actorId: alice, reason: 'Spam in #welcome', lifted: true },
    { serverId: fixtureIds.servers.lounge, userId: dave, actorId: alice, reason: 'Spam again' },
  ], new Date().toISOString());
});

async function uploaded(path: string, file: { fileName: string; contentType: string; size?: number }, bytes = png, who: Who = 'alice') {
  const session = await call('POST', path, as(who, { size: bytes.length, ...file }));
  expect(session.status).toBe(200);
  const form = { bytes, type: file.contentType, name: file.fileName };
  expect((await postUploadForm(session.body.uploadUrl, session.body.fields, form)).status).toBe(204);
  return session.body.objectKey as string;
}

describe('server settings', () => {
  it('renames with a trimmed name and tells every member; refuses blanks and non-managers', async () => {
    const renamed = await call('PATCH', lounge, as('alice', { name: '  Night Owls  ' }));
    expect(renamed.status).toBe(200);
    expect(renamed.body.name).toBe('Night Owls');
    const updated = events.filter((event) => event.target === 'ServerUpdated');
    expect(updated).toHaveLength(1);
    expect(updated[0]!.audience).toEqual({ userIds: expect.arrayContaining([alice, fixtureIds.users.bob, carol]) });
    expect((await call('PATCH', lounge, as('alice', { name: '   ' }))).body.code).toBe('moderation.server_name_required');
    expect((await call('PATCH', lounge, as('bob', { name: 'Mine' }))).status).toBe(403);
  });

  it('sets the icon from an upload of its own session, and removes it', async () => {
    const objectKey = await uploaded(`${lounge}/icon/upload-session`, { fileName: 'owl.png', contentType: 'image/png' });
    const done = await call('POST', `${lounge}/icon/complete`, as('alice', { objectKey }));
    expect(done.status).toBe(200);
    expect(done.body.iconUrl).toMatch(/\/storage\/attachments\/servers\/.+\/owl\.png$/);
    expect((await fetch(done.body.iconUrl)).status).toBe(200);
    // An icon's object is no banner, and a key nobody uploaded is nothing.
    expect((await call('POST', `${lounge}/background/complete`, as('alice', { objectKey }))).body.code).toBe('moderation.server_media_invalid');
    expect((await call('POST', `${lounge}/icon/complete`, as('alice', { objectKey: 'servers/x/icon/y/z.png' }))).status).toBe(400);
    const removed = await call('DELETE', `${lounge}/icon`, as('alice'));
    expect(removed.body.iconUrl).toBeNull();
  });

  it.each([
    ['a GIF', { fileName: 'a.gif', contentType: 'image/gif' }],
    ['a file too large', { fileName: 'a.png', contentType: 'image/png', size: 9 * 1024 * 1024 }],
    ['no name', { fileName: ' ', contentType: 'image/png' }],
  ])('refuses %s as a banner', async (_label, file) => {
    const answer = await call('POST', `${lounge}/background/upload-session`, as('alice', { size: 10, ...file }));
    expect(answer.status).toBe(400);
    expect(answer.body.code).toBe('moderation.server_media_invalid');
  });
});

describe('bans, timeouts and the log', () => {
  it('lists bans newest first, lifts the active one once, logs it and lets the user join again', async () => {
    const bans = (await call('GET', `${lounge}/bans`, as('alice'))).body;
    expect(bans.map((ban: { isActive: boolean }) => ban.isActive)).toEqual([true, false]);
    expect(bans[0]).toMatchObject({ userId: dave, username: 'dave', displayName: 'Dave', actorDisplayName: 'Alice', reason: 'Spam again', liftedAt: null });
    expect((await call('POST', `/api/invites/${fixtureInviteCodes.lounge}/join`, as('dave'))).body.code).toBe('invites.banned');

    expect((await call('DELETE', `${lounge}/members/${dave}/ban`, as('bob'))).status).toBe(403);
    expect((await call('DELETE', `${lounge}/members/${dave}/ban`, as('alice'))).status).toBe(204);
    expect((await call('DELETE', `${lounge}/members/${dave}/ban`, as('alice'))).body.code).toBe('moderation.ban_not_found');
    const after = (await call('GET', `${lounge}/bans`, as('alice'))).body;
    expect(after.filter((ban: { isActive: boolean }) => ban.isActive)).toHaveLength(0);
    const logs = (await call('GET', `${lounge}/moderation/logs`, as('alice'))).body;
    expect(logs[0]).toMatchObject({ actionType: 'ban_lifted', actorDisplayName: 'Alice', targetDisplayName: 'Dave', reason: null });
    expect(events.find((event) => event.target === 'ServerBanStateChanged')?.payload).toEqual({ serverId: fixtureIds.servers.lounge, userId: dave, isActive: false });
    expect((await call('POST', `/api/invites/${fixtureInviteCodes.lounge}/join`, as('dave'))).status).toBe(200);
  });

  it('clears a timeout only for those who outrank the member', async () => {
    const members = local.service.core.state.members.get(fixtureIds.servers.lounge)!;
    members.get(carol)!.timedOutUntil = '2999-01-01T00:00:00.000Z';
    members.get(alice)!.timedOutUntil = '2999-01-01T00:00:00.000Z';
    // Bob moderates with a role above Carol's, but nobody outranks the owner.
    expect((await call('DELETE', `${lounge}/members/${alice}/timeout`, as('bob'))).status).toBe(403);
    expect((await call('DELETE', `${lounge}/members/${carol}/timeout`, as('bob'))).status).toBe(204);
    expect(members.get(carol)!.timedOutUntil).toBeNull();
    const changed = events.find((event) => event.target === 'ServerTimeoutStateChanged');
    expect(changed?.payload).toEqual({ serverId: fixtureIds.servers.lounge, userId: carol, timedOutUntil: null });
    const logs = (await call('GET', `${lounge}/moderation/logs`, as('bob'))).body;
    expect(logs[0]).toMatchObject({ actionType: 'timeout_cleared', actorDisplayName: 'Bob' });
  });
});

describe('emojis', () => {
  const session = `${lounge}/emojis/upload-session`;

  it('creates an animated emoji from a GIF named in capitals with no type, then renames and deletes it', async () => {
    const objectKey = await uploaded(session, { fileName: 'PARTY.GIF', contentType: '' });
    const created = await call('POST', `${lounge}/emojis`, as('alice', { name: 'party', objectKey, isAnimated: false }));
    expect(created.status).toBe(200);
    expect(created.body).toMatchObject({ name: 'party', isAnimated: true, isExternal: false });
    // One image, one emoji.
    expect((await call('POST', `${lounge}/emojis`, as('alice', { name: 'party2', objectKey, isAnimated: true }))).body.code).toBe('emojis.image_invalid');
    const renamed = await call('PATCH', `${lounge}/emojis/${created.body.id}`, as('alice', { name: ' party_time ' }));
    expect(renamed.body.name).toBe('party_time');
    expect((await call('GET', `${lounge}/emojis`, as('bob'))).body.map((emoji: { name: string }) => emoji.name)).toEqual(['party_time']);
    expect((await call('DELETE', `${lounge}/emojis/${created.body.id}`, as('bob'))).status).toBe(403);
    expect((await call('DELETE', `${lounge}/emojis/${created.body.id}`, as('alice'))).status).toBe(204);
    expect((await call('GET', `${lounge}/emojis`, as('alice'))).body).toEqual([]);
  });

  it('lists every emoji of the user’s servers as their own, each naming its server, and none of other servers', async () => {
    const objectKey = await uploaded(session, { fileName: 'party.png', contentType: 'image/png' });
    const created = await call('POST', `${lounge}/emojis`, as('alice', { name: 'party', objectKey, isAnimated: false }));
    const own = (who: Who) => call('GET', '/api/users/me/emojis', as(who));
    const bobs = await own('bob');
    expect(bobs.status).toBe(200);
    expect(bobs.body).toContainEqual({ ...created.body, isExternal: true, sourceServerName: 'Quorvel Lounge' });
    const daves = await own('dave');
    expect(daves.body.map((emoji: { id: string }) => emoji.id)).not.toContain(created.body.id);
    expect((await call('GET', '/api/users/me/emojis')).status).toBe(401);
  });

  it.each([
    ['one letter', 'a', 'emojis.name_invalid'],
    ['33 letters', 'a'.repeat(33), 'emojis.name_invalid'],
    ['a space inside', 'party time', 'emojis.name_invalid'],
    ['a colon', 'party:', 'emojis.name_invalid'],
    ['the name of another in other capitals', 'OWL', 'emojis.name_taken'],
  ])('refuses a name with %s', async (_label, name, code) => {
    const first = await uploaded(session, { fileName: 'owl.png', contentType: 'image/png' });
    expect((await call('POST', `${lounge}/emojis`, as('alice', { name: 'owl', objectKey: first, isAnimated: false }))).status).toBe(200);
    const second = await uploaded(session, { fileName: 'two.png', contentType: 'image/png' });
    expect((await call('POST', `${lounge}/emojis`, as('alice', { name, objectKey: second, isAnimated: false }))).body.code).toBe(code);
  });

  it('limits the image and the number of emojis', async () => {
    expect((await call('POST', session, as('alice', { fileName: 'a.jpg', contentType: 'image/jpeg', size: 10 }))).body.code).toBe('emojis.image_invalid');
    expect((await call('POST', session, as('alice', { fileName: 'a.png', contentType: 'image/png', size: emojiMaxBytes + 1 }))).body.code).toBe('emojis.image_invalid');
    const data = local.service.core.state.serverAdmin!;
    for (let index = 0; index < maxEmojisPerServer; index += 1) {
      data.emojis.push({ id: `e${index}`, serverId: fixtureIds.servers.lounge, name: `e${index}`, imageUrl: '', objectKey: `k${index}`, isAnimated: false, creatorId: alice, createdAt: '' });
    }
    expect((await call('POST', session, as('alice', { fileName: 'a.png', contentType: 'image/png', size: 10 }))).body.code).toBe('emojis.limit_reached');
  });
});

describe('the invite list', () => {
  it('lists the invites newest first to managers only, and deletes one', async () => {
    const made = (await call('POST', `${lounge}/invites`, as('alice', { expiresInHours: 24, isUnlimited: false }))).body;
    const list = (await call('GET', `${lounge}/invites`, as('alice'))).body;
    expect(list[0].id).toBe(made.id);
    expect(list.map((invite: { code: string }) => invite.code)).toContain(fixtureInviteCodes.lounge);
    expect((await call('GET', `${lounge}/invites`, as('bob'))).status).toBe(403);
    expect((await call('DELETE', `${lounge}/invites/${made.id}`, as('alice'))).status).toBe(204);
    expect((await call('DELETE', `${lounge}/invites/${made.id}`, as('alice'))).status).toBe(404);
    expect((await call('GET', `${lounge}/invites`, as('alice'))).body[0].id).not.toBe(made.id);
  });
});
