import { describe, expect, it } from 'vitest';
import { fixtureIds } from '../fixtures.js';
import { socialFixtureIds } from '../socialFixtures.js';
import { socialOf } from '../records/socialState.js';
import { useLocalService } from '../testing.js';

const local = useLocalService();
const { call, as, published } = local;

const { alice, bob } = fixtureIds.users;
const { lounge } = fixtureIds.servers;
const { lobby, general, quietRoom } = socialFixtureIds.channels;
const { aliceBob } = socialFixtureIds.conversations;

const voiceState = async (serverId: string) => (await call('GET', `/api/servers/${serverId}/voice-state`, as('alice'))).body;

describe('voice channels', () => {
  it('joins with a media token and who is there, and tells the server connections that may see the channel', async () => {
    const answer = await call('POST', `/api/channels/${lobby}/voice/join`, as('alice'));
    expect(answer.status).toBe(200);
    expect(answer.body).toMatchObject({
      token: expect.stringMatching(/^media\./),
      url: expect.stringMatching(/^ws:\/\/127\.0\.0\.1:\d+\/rtc$/),
      participants: [
        { userId: bob, displayName: 'Bob', avatarUrl: null },
        { userId: alice, displayName: 'Alice', avatarUrl: null },
      ],
      canPublishMicrophone: true,
      canShareScreen: true,
    });
    expect(published).toEqual([
      { target: 'VoiceStateChanged', payload: { action: 'joined', channelId: lobby, userId: alice, displayName: 'Alice', avatarUrl: null }, audience: { channelViewers: lobby } },
    ]);
    // A second join of the same room changes nothing.
    await call('POST', `/api/channels/${lobby}/voice/join`, as('alice'));
    expect(published).toHaveLength(1);
  });

  it('keeps a user in one room: joining another leaves the first, each announced to its own server', async () => {
    await call('POST', `/api/channels/${lobby}/voice/join`, as('alice'));
    await call('POST', `/api/channels/${quietRoom}/voice/join`, as('alice'));
    expect(published.map(({ target, payload, audience }) => [target, payload.action, payload.channelId, audience])).toEqual([
      ['VoiceStateChanged', 'joined', lobby, { channelViewers: lobby }],
      ['VoiceStateChanged', 'left', lobby, { channelViewers: lobby }],
      ['VoiceStateChanged', 'joined', quietRoom, { channelViewers: quietRoom }],
    ]);
    expect((await voiceState(lounge))[0].participants.map((entry: { userId: string }) => entry.userId)).toEqual([bob]);
  });

  it('leaves once: a leave of a room the user is not in answers 204 and announces nothing', async () => {
    await call('POST', `/api/channels/${lobby}/voice/join`, as('alice'));
    published.length = 0;
    expect((await call('POST', `/api/channels/${lobby}/voice/leave`, as('alice'))).status).toBe(204);
    expect((await call('POST', `/api/channels/${lobby}/voice/leave`, as('alice'))).status).toBe(204);
    expect(published.map(({ payload }) => payload.action)).toEqual(['left']);
  });

  it.each<[string, () => Promise<unknown>, number, string]>([
    ['a text channel', () => call('POST', `/api/channels/${general}/voice/join`, as('alice')), 400, 'voice.channel_type_invalid'],
    ['a channel of a server the user is not in', () => call('POST', `/api/channels/${quietRoom}/voice/join`, as('carol')), 404, 'voice.channel_not_found'],
    ['an unknown channel', () => call('POST', `/api/channels/00000000-0000-4000-8000-000000000000/voice/leave`, as('alice')), 404, 'voice.channel_not_found'],
  ])('refuses %s', async (_name, request, status, code) => {
    expect(await request()).toMatchObject({ status, body: { code } });
    expect(published).toEqual([]);
  });

  it('refuses a member without Connect, and lets one without Speak listen only', async () => {
    const everyone = '9b3c4d5e-6f7a-4b8c-8d9e-2f3a4b5c6d01';
    const role = local.service.core.state.roles.get(everyone)!;
    role.permissions = role.permissions.filter((permission) => permission !== 'Speak');
    expect((await call('POST', `/api/channels/${lobby}/voice/join`, as('carol'))).body).toMatchObject({ canPublishMicrophone: false });
    role.permissions = role.permissions.filter((permission) => permission !== 'Connect');
    expect(await call('POST', `/api/channels/${lobby}/voice/join`, as('carol'))).toMatchObject({ status: 403, body: { code: 'voice.user_unavailable' } });
  });

  it('refuses a seventeenth participant before handing out a token, and leaves the user where they were', async () => {
    await call('POST', `/api/channels/${quietRoom}/voice/join`, as('alice'));
    published.length = 0;
    const rooms = socialOf(local.service.core.state).voiceRooms;
    const crowd = Array.from({ length: 16 }, (_, index) => `c0ffee00-0000-4000-8000-${String(index + 1).padStart(12, '0')}`);
    rooms.set(lobby, crowd);
    const answer = await call('POST', `/api/channels/${lobby}/voice/join`, as('alice'));
    expect(answer).toMatchObject({ status: 403, body: { code: 'voice.room_full' } });
    expect(answer.body.token).toBeUndefined();
    expect(rooms.get(lobby)).toEqual(crowd);
    expect(rooms.get(quietRoom)).toContain(alice);
    expect(published).toEqual([]);
  });

  it('answers a leave with a scripted 503 once, then takes it', async () => {
    await call('POST', '/__test__/fail-next', { body: { method: 'POST', path: '/api/channels/{channelId}/voice/leave', status: 503 } });
    expect((await call('POST', `/api/channels/${lobby}/voice/leave`, as('bob'))).status).toBe(503);
    expect((await call('POST', `/api/channels/${lobby}/voice/leave`, as('bob'))).status).toBe(204);
    expect(await voiceState(lounge)).toEqual([]);
  });
});

describe('conversation calls', () => {
  it('joins without capability flags, lists the call and tells the members; leave ends it', async () => {
    const answer = await call('POST', `/api/conversations/${aliceBob}/voice/join`, as('alice'));
    expect(answer.status).toBe(200);
    expect(answer.body).not.toHaveProperty('canShareScreen');
    expect(answer.body.participants).toEqual([{ userId: alice, displayName: 'Alice', avatarUrl: null }]);
    expect((await call('GET', `/api/conversations/${aliceBob}/voice/participants`, as('bob'))).body).toEqual(answer.body.participants);
    await call('POST', `/api/conversations/${aliceBob}/voice/leave`, as('alice'));
    expect(published.map(({ target, payload, audience }) => [target, payload.action, audience])).toEqual([
      ['ConversationVoiceStateChanged', 'joined', { userIds: [alice, bob] }],
      ['ConversationVoiceStateChanged', 'left', { userIds: [alice, bob] }],
    ]);
  });

  it('rings the other members only, and refuses strangers', async () => {
    expect((await call('POST', `/api/conversations/${aliceBob}/voice/ping`, as('alice'))).status).toBe(204);
    expect(published).toEqual([
      {
        target: 'ConversationVoicePingReceived',
        payload: { conversationId: aliceBob, conversationName: null, actorUserId: alice, actorDisplayName: 'Alice' },
        audience: { userIds: [bob] },
      },
    ]);
    expect(await call('POST', `/api/conversations/${aliceBob}/voice/join`, as('carol'))).toMatchObject({ status: 404, body: { code: 'voice.conversation_not_found' } });
  });
});
