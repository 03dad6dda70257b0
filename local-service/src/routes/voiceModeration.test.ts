import { beforeEach, describe, expect, it } from 'vitest';
import { fixtureIds } from '../fixtures.js';
import { socialFixtureIds } from '../socialFixtures.js';
import { useLocalService, type Who } from '../testing.js';

const local = useLocalService();
const { call, as, published } = local;

const { alice, bob, carol } = fixtureIds.users;
const { lounge } = fixtureIds.servers;
const { lobby, general, quietRoom } = socialFixtureIds.channels;
let stage = '';

const move = (who: Who, userId: string, channelId: unknown) =>
  call('PUT', `/api/servers/${lounge}/members/${userId}/voice-channel`, { ...as(who), body: { channelId } });
const rooms = async () =>
  Object.fromEntries(
    ((await call('GET', `/api/servers/${lounge}/voice-state`, as('alice'))).body as Array<{ channelId: string; participants: Array<{ userId: string }> }>).map(
      (entry) => [entry.channelId, entry.participants.map((participant) => participant.userId)],
    ),
  );

beforeEach(() => {
  // A second voice channel of the Lounge to move people to.
  stage = 'ac4d5e6f-7a8b-4c9d-9eaf-3a4b5c6d7eff';
  local.service.core.state.channels.set(stage, { id: stage, serverId: lounge, name: 'Stage', type: 'voice', topic: null, categoryId: null, position: 9 });
});

describe('moving members between voice channels', () => {
  it('moves the member, tells the server both halves and asks the member to follow', async () => {
    const answer = await move('alice', bob, stage);
    expect(answer.status).toBe(204);
    expect(await rooms()).toEqual({ [stage]: [bob] });
    expect(published.map((event) => [event.target, event.payload.action ?? event.payload, event.audience])).toEqual([
      ['VoiceStateChanged', 'left', { channelViewers: lobby }],
      ['VoiceStateChanged', 'joined', { channelViewers: stage }],
      ['VoiceChannelMoveRequested', { fromChannelId: lobby, toChannelId: stage }, { userIds: [bob] }],
    ]);
  });

  it('disconnects with a move to no channel', async () => {
    expect((await move('alice', bob, null)).status).toBe(204);
    expect(await rooms()).toEqual({});
    expect(published).toEqual([expect.objectContaining({ target: 'VoiceStateChanged', payload: expect.objectContaining({ action: 'left', channelId: lobby, userId: bob }) })]);
  });

  it.each([
    ['a text channel', () => general, 400, 'moderation.move_target_channel_invalid'],
    ['a channel of another server', () => quietRoom, 404, 'moderation.move_target_channel_not_found'],
    ['no channel id at all', () => 42, 400, 'moderation.move_target_channel_invalid'],
  ])('refuses %s and leaves the rooms alone', async (_name, target, status, code) => {
    const answer = await move('alice', bob, target());
    expect([answer.status, answer.body.code]).toEqual([status, code]);
    expect(await rooms()).toEqual({ [lobby]: [bob] });
    expect(published).toEqual([]);
  });

  it('follows the rank rule: nobody moves the owner, a member without the permission moves no one', async () => {
    await call('POST', `/api/channels/${lobby}/voice/join`, as('alice'));
    await call('POST', `/api/channels/${lobby}/voice/join`, as('carol'));
    published.length = 0;
    // Bob holds MoveMembers through the Moderator role; Alice owns the server.
    expect((await move('bob', alice, stage)).status).toBe(403);
    // Carol has no MoveMembers, not even for herself.
    expect((await move('carol', bob, stage)).status).toBe(403);
    expect((await move('carol', carol, stage)).status).toBe(403);
    // Bob outranks Carol (Moderator above no role) and may move himself.
    expect((await move('bob', carol, stage)).status).toBe(204);
    expect((await move('bob', bob, stage)).status).toBe(204);
    expect(await rooms()).toEqual({ [lobby]: [alice], [stage]: [carol, bob] });
  });

  it('says so when the member is not in voice', async () => {
    const answer = await move('alice', carol, stage);
    expect([answer.status, answer.body.code]).toEqual([409, 'moderation.move_target_member_not_in_voice']);
  });
});

describe('server mute', () => {
  it('mutes the member, tells them and has the others reload the member list', async () => {
    const mute = (who: Who, userId: string, isMuted: unknown) =>
      call('PUT', `/api/servers/${lounge}/members/${userId}/mute`, { ...as(who), body: { isMuted } });
    expect((await mute('alice', bob, true)).status).toBe(204);
    const members = (await call('GET', `/api/servers/${lounge}/members`, as('alice'))).body as Array<{ userId: string; isMuted: boolean }>;
    expect(members.find((member) => member.userId === bob)?.isMuted).toBe(true);
    expect(published).toEqual([
      { target: 'ServerMuteStateChanged', payload: { serverId: lounge, isMuted: true }, audience: { userIds: [bob] } },
      { target: 'ServerMembersChanged', payload: { serverId: lounge }, audience: { serverId: lounge } },
    ]);
    published.length = 0;
    // The same state again announces nothing; a bad body and a member without the permission are refused.
    expect((await mute('alice', bob, true)).status).toBe(204);
    expect((await mute('alice', bob, 'yes')).status).toBe(400);
    expect((await mute('carol', bob, false)).status).toBe(403);
    expect((await mute('bob', alice, true)).status).toBe(403);
    expect(published).toEqual([]);
  });
});
