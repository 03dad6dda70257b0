import { beforeAll, describe, expect, it } from 'vitest';
import { fixtureIds } from '../fixtures.js';
import { socialFixtureIds } from '../socialFixtures.js';
import { socialOf } from '../records/socialState.js';
import { addFixtureServer, addFixtureUser } from '../seed.js';
import { emptyState } from '../records/state.js';
import { tokenOf, useLocalService, type Who } from '../testing.js';
import { stateAccess } from './access.js';
import type { Audience, ChatHub } from './hub.js';
import { formatRecord, parseRecords } from './protocol.js';
import { negotiate, openSocket } from './testing.js';

const { alice, bob, carol } = fixtureIds.users;
const { lounge, studyHall } = fixtureIds.servers;
const { general, homework } = socialFixtureIds.channels;
const conversation = socialFixtureIds.conversations.aliceBob;

// Every connection signs in afresh, as a client does.
const local = useLocalService({ start: { hub: { keepAliveIntervalMs: 100 } }, signIn: [] });
const { call, hub: connect } = local;
const token = (who: Who) => tokenOf(call, who);
let hub: ChatHub;
let origin: string;

beforeAll(() => {
  ({ hub, origin } = local.service);
});

describe('framing', () => {
  it.each([
    ['one record', '{"type":6}\u001e', [{ type: 6 }]],
    ['two records in one frame', '{"type":6}\u001e{"type":7}\u001e', [{ type: 6 }, { type: 7 }]],
    ['an empty frame', '', []],
  ])('%s', (_name, frame, records) => {
    expect(parseRecords(frame)).toEqual(records);
  });

  it('refuses a frame that ends inside a record', () => {
    expect(() => parseRecords('{"type":6}\u001e{"type"')).toThrow();
  });
});

describe('negotiate', () => {
  it('answers a valid bearer with a WebSockets-only offer', async () => {
    const answer = await negotiate(origin, await token('alice'));
    expect(answer.status).toBe(200);
    expect(answer.body).toMatchObject({
      negotiateVersion: 1,
      connectionId: expect.any(String),
      connectionToken: expect.any(String),
      availableTransports: [{ transport: 'WebSockets', transferFormats: ['Text', 'Binary'] }],
    });
  });

  it.each([
    ['no token', async () => null],
    ['a token that is no JWT', async () => 'not-a-token'],
    ['a token with a forged signature', async () => `${(await token('alice')).slice(0, -4)}AAAA`],
    [
      'an expired token',
      async () => {
        const access = await token('alice');
        local.service.control.advanceClock(16 * 60);
        return access;
      },
    ],
  ])('refuses %s with 401', async (_name, makeToken) => {
    const answer = await negotiate(origin, await makeToken());
    expect(answer.status).toBe(401);
    expect(answer.headers.get('www-authenticate')).toBe('Bearer');
  });

  it('refuses a platform-banned user with 403', async () => {
    const access = await token('alice');
    local.service.control.banUser(alice);
    expect((await negotiate(origin, access)).status).toBe(403);
  });
});

describe('socket', () => {
  it.each([
    ['an unknown connection token', async () => ({ id: 'nope', token: await token('alice'), status: 404 })],
    [
      "another user's token",
      async () => ({ id: (await negotiate(origin, await token('alice'))).body.connectionToken, token: await token('bob'), status: 401 }),
    ],
    [
      'a used connection token',
      async () => {
        const access = await token('alice');
        const { connectionToken } = (await negotiate(origin, access)).body;
        (await openSocket(origin, connectionToken, access)).terminate();
        return { id: connectionToken, token: access, status: 404 };
      },
    ],
  ])('refuses the upgrade with %s', async (_name, make) => {
    const { id, token: access, status } = await make();
    await expect(openSocket(origin, id, access)).rejects.toThrow(`upgrade answered ${status}`);
  });

  it('answers a handshake for another protocol with an error and closes', async () => {
    const client = await connect('alice', { handshake: false });
    client.sendRaw(formatRecord({ protocol: 'messagepack', version: 1 }));
    expect(await client.next()).toEqual({ error: expect.stringContaining('messagepack') });
    await client.waitClosed();
  });

  it('takes records that arrive in the same frame as the handshake', async () => {
    const client = await connect('alice', { handshake: false });
    client.sendRaw(formatRecord({ protocol: 'json', version: 1 }) + formatRecord({ type: 1, invocationId: '7', target: 'Ping', arguments: [] }));
    expect(await client.next()).toEqual({});
    expect(await client.next()).toEqual({ type: 3, invocationId: '7' });
  });

  it('sends pings while the connection is open', async () => {
    const client = await connect('alice');
    expect(await client.waitFor((record) => JSON.stringify(record) === '{"type":6}')).toEqual({ type: 6 });
  });
});

describe('strict protocol', () => {
  const closeWith = (text: string) => ({ type: 7, error: expect.stringContaining(text) });

  it.each([
    ['an invocation with a numeric id', '{"type":1,"invocationId":7,"target":"Ping","arguments":[]}', "'invocationId'"],
    ['an invocation without arguments', '{"type":1,"invocationId":"7","target":"Ping"}', "'arguments'"],
    ['an invocation without a target', '{"type":1,"invocationId":"7","arguments":[]}', "'target'"],
    ['an unknown message type', '{"type":99}', 'Unknown message type: 99'],
    ['a record without a type', '{"target":"Ping"}', "'type'"],
    ['an array record', '[{"type":6}]', "'Array'"],
    ['a record that is no JSON', '{"type":', 'Error reading JSON'],
  ])('closes the connection with an error on %s', async (_name, record) => {
    const client = await connect('alice');
    client.sendRaw(`${record}\u001e`);
    expect(await client.waitFor((entry) => (entry as { type?: number }).type === 7)).toEqual(closeWith('Connection closed with an error.'));
    await client.waitClosed();
    expect(hub.connectionList()).toEqual([]);
  });

  it('runs nothing after the bad record of a frame', async () => {
    const client = await connect('alice');
    client.sendRaw(formatRecord({ type: 1, invocationId: '1', target: 'JoinServer', arguments: [lounge] }) + '[]\u001e' + formatRecord({ type: 1, invocationId: '2', target: 'Ping', arguments: [] }));
    await client.waitClosed();
    expect(hub.invocations().map((entry) => entry.method)).toEqual(['JoinServer']);
    expect(client.records.filter((record) => (record as { invocationId?: string }).invocationId === '2')).toEqual([]);
  });

  it('takes a record of exactly 32 KiB and closes on one byte more', async () => {
    const client = await connect('alice');
    const sized = (bytes: number) => {
      const shell = JSON.stringify({ type: 1, invocationId: '1', target: 'JoinServer', arguments: [''] });
      return shell.replace('[""]', `["${'x'.repeat(bytes - shell.length)}"]`);
    };
    client.sendRaw(`${sized(32 * 1024)}\u001e`);
    // Within the limit the invocation runs (and is refused as a group the user may not join).
    expect(await client.waitFor((record) => (record as { type?: number }).type === 3)).toMatchObject({ error: expect.stringContaining('cannot join') });
    client.sendRaw(`${sized(32 * 1024 + 1)}\u001e`);
    expect(await client.waitFor((record) => (record as { type?: number }).type === 7)).toEqual(closeWith('maximum message size of 32768B'));
    await client.waitClosed();
  });

  it('closes on a 2 MB argument without running it', async () => {
    const client = await connect('alice');
    client.send({ type: 1, invocationId: '1', target: 'JoinServer', arguments: ['x'.repeat(2_000_000)] });
    await client.waitClosed();
    expect(hub.invocations()).toEqual([]);
  });

  it('still takes pings, cancels and fire-and-forget sends', async () => {
    const client = await connect('alice');
    client.send({ type: 6 });
    client.send({ type: 5, invocationId: '9' });
    client.send({ type: 1, target: 'JoinServer', arguments: [lounge] });
    expect(await client.invoke('Ping')).toEqual({ type: 3, invocationId: expect.any(String) });
    expect(hub.connectionList()[0]!.groups).toEqual([`server:${lounge}`]);
  });
});

describe('methods', () => {
  it('joins and leaves the groups a member may join', async () => {
    const client = await connect('alice');
    for (const [method, id] of [
      ['JoinServer', lounge],
      ['JoinServer', studyHall],
      ['JoinChannel', general],
      ['JoinConversation', conversation],
      ['LeaveServer', studyHall],
    ] as const) {
      expect(await client.invoke(method, id)).toEqual({ type: 3, invocationId: expect.any(String) });
    }
    expect(hub.connectionList()).toEqual([
      expect.objectContaining({ connectionId: client.connectionId, userId: alice, groups: [`server:${lounge}`, `channel:${general}`, `conversation:${conversation}`] }),
    ]);
  });

  it.each([
    ['a server the user is not in', 'JoinServer', studyHall],
    ['an unknown server', 'JoinServer', '00000000-0000-4000-8000-000000000000'],
    ["a channel of another user's server", 'JoinChannel', homework],
    ['a conversation the user is not in', 'JoinConversation', conversation],
  ])('refuses to join %s', async (_name, method, id) => {
    const client = await connect('carol');
    const answer = await client.invoke(method, id);
    expect(answer.error).toMatch(new RegExp(`^Failed to invoke '${method}'`));
    expect(hub.connectionList()[0]!.groups).toEqual([]);
  });

  it.each([
    ['an unknown method', 'Shout', [lounge], 'Method does not exist.'],
    ['a missing argument', 'JoinServer', [], 'expects 1'],
    ['an argument too many', 'Ping', [1], 'expects 0'],
  ])('answers %s with an error completion', async (_name, method, args, message) => {
    const client = await connect('alice');
    expect((await client.invoke(method, ...args)).error).toContain(message);
  });

  it('gives a send without an invocation id no completion', async () => {
    const client = await connect('alice');
    client.send({ type: 1, target: 'JoinServer', arguments: [lounge] });
    await client.invoke('Ping');
    expect(client.records.filter((record) => (record as { type?: number }).type === 3)).toHaveLength(1);
    expect(hub.connectionList()[0]!.groups).toEqual([`server:${lounge}`]);
  });

  it('tells the others in the channel who types, not the typist', async () => {
    const [aliceClient, bobClient, bobSecond] = [await connect('alice'), await connect('bob'), await connect('bob')];
    for (const client of [aliceClient, bobClient, bobSecond]) await client.invoke('JoinChannel', general);
    await bobClient.invoke('StartTyping', general);
    await aliceClient.invoke('Ping');
    expect(aliceClient.events('TypingStarted')).toEqual([{ channelId: general, userId: bob, username: 'bob', displayName: 'Bob' }]);
    expect(bobSecond.events('TypingStarted')).toEqual([]);
  });

  it('relays conversation typing to the conversation group', async () => {
    const [aliceClient, bobClient] = [await connect('alice'), await connect('bob')];
    await aliceClient.invoke('JoinConversation', conversation);
    await bobClient.invoke('StartConversationTyping', conversation);
    await aliceClient.waitFor((record) => (record as { target?: string }).target === 'ConversationTypingStarted');
    expect(aliceClient.events('ConversationTypingStarted')).toEqual([{ conversationId: conversation, userId: bob, username: 'bob', displayName: 'Bob' }]);
  });
});

describe('events', () => {
  // Two connections of Alice (the first in the server group) and one of Bob (in the group).
  it.each<[string, (first: string) => Audience, boolean[]]>([
    ['a user, on every connection', () => ({ userId: alice }), [true, true, false]],
    ['a server group', () => ({ serverId: lounge }), [true, false, true]],
    ['one connection', (first) => ({ connectionId: first }), [true, false, false]],
    ['everyone but one connection', (first) => ({ all: true, except: first }), [false, true, true]],
  ])('reach %s', async (_name, audience, expected) => {
    const clientsInPlay = [await connect('alice'), await connect('alice'), await connect('bob')];
    await clientsInPlay[0]!.invoke('JoinServer', lounge);
    await clientsInPlay[2]!.invoke('JoinServer', lounge);
    const delivered = hub.emit('ServerUpdated', { serverId: lounge }, audience(clientsInPlay[0]!.connectionId));
    expect(delivered).toBe(expected.filter(Boolean).length);
    for (const client of clientsInPlay) await client.invoke('Ping');
    expect(clientsInPlay.map((client) => client.events('ServerUpdated').length > 0)).toEqual(expected);
  });

  it('raised by a route reach each named user once, even when named twice', async () => {
    const clientsInPlay = [await connect('alice'), await connect('bob'), await connect('carol')];
    local.service.core.publish('FriendRequestReceived', { id: 'x' }, { userIds: [alice, bob, alice] });
    for (const client of clientsInPlay) await client.invoke('Ping');
    expect(clientsInPlay.map((client) => client.events('FriendRequestReceived').length)).toEqual([1, 1, 0]);
  });
});

describe('drops and faults', () => {
  it('closes with a close record that allows reconnecting', async () => {
    const client = await connect('alice');
    expect(hub.drop({ userId: alice }, { mode: 'close', allowReconnect: true, error: 'maintenance' })).toBe(1);
    expect(await client.waitFor((record) => (record as { type?: number }).type === 7)).toEqual({ type: 7, error: 'maintenance', allowReconnect: true });
    await client.waitClosed();
    expect(hub.connectionList()).toEqual([]);
    expect(hub.connectionList({ includeClosed: true })).toEqual([expect.objectContaining({ open: false, groups: [] })]);
  });

  it('cuts the socket of an aborted connection', async () => {
    const client = await connect('alice');
    hub.drop({ connectionId: client.connectionId });
    await client.waitClosed();
    expect(client.records.some((record) => (record as { type?: number }).type === 7)).toBe(false);
  });

  it('fails the next matching invocation with the given error, once', async () => {
    const client = await connect('alice');
    hub.failNext({ method: 'JoinServer', error: 'try later' });
    expect((await client.invoke('JoinServer', lounge)).error).toBe('try later');
    expect((await client.invoke('JoinServer', lounge)).error).toBeUndefined();
    expect(hub.invocations({ method: 'JoinServer' }).map((entry) => entry.outcome)).toEqual(['error', 'ok']);
  });

  it('holds an invocation, and those after it on the same connection, until released', async () => {
    const client = await connect('alice');
    const id = hub.failNext({ method: 'JoinChannel', hold: true });
    const join = client.invoke('JoinChannel', general);
    const ping = client.invoke('Ping');
    await expect.poll(() => hub.heldCount()).toBe(1);
    expect(hub.connectionList()[0]!.groups).toEqual([]);
    expect(hub.release(id)).toBe(1);
    await Promise.all([join, ping]);
    expect(hub.invocations().map((entry) => entry.method)).toEqual(['JoinChannel', 'Ping']);
    expect(hub.connectionList()[0]!.groups).toEqual([`channel:${general}`]);
  });
});

describe('control routes', () => {
  it('emit an event and list connections over HTTP', async () => {
    const client = await connect('alice');
    await client.invoke('JoinChannel', general);
    const emitted = await call('POST', '/__test__/hub/emit', { body: { target: 'MessageDeleted', payload: { channelId: general, messageId: 'm1' }, channelId: general } });
    expect(emitted.body).toEqual({ delivered: 1 });
    await client.waitFor((record) => (record as { target?: string }).target === 'MessageDeleted');
    expect(client.events('MessageDeleted')).toEqual([{ channelId: general, messageId: 'm1' }]);
    expect((await call('GET', `/__test__/hub/connections?userId=${alice}`)).body.connections).toEqual([
      expect.objectContaining({ connectionId: client.connectionId, groups: [`channel:${general}`] }),
    ]);
    expect((await call('GET', '/__test__/hub/invocations?method=JoinChannel')).body.invocations).toEqual([
      expect.objectContaining({ connectionId: client.connectionId, arguments: [general], outcome: 'ok' }),
    ]);
  });

  it.each([
    ['an emit without an audience', '/__test__/hub/emit', { target: 'ServerUpdated', payload: {} }],
    ['a drop that names nothing', '/__test__/hub/drop', { mode: 'abort' }],
    ['a fault without an effect', '/__test__/hub/fail-next', { method: 'JoinServer' }],
  ])('refuse %s', async (_name, path, body) => {
    expect((await call('POST', path, { body })).status).toBe(400);
  });

  it('fail-next rules of the service apply to negotiate and the socket upgrade', async () => {
    const access = await token('alice');
    await call('POST', '/__test__/fail-next', { body: { path: '/hubs/chat/negotiate', status: 503 } });
    expect((await negotiate(origin, access)).status).toBe(503);
    const { connectionToken } = (await negotiate(origin, access)).body;
    await call('POST', '/__test__/fail-next', { body: { path: '/hubs/chat', status: 500 } });
    await expect(openSocket(origin, connectionToken, access)).rejects.toThrow('upgrade answered 500');
    expect(local.service.control.requests({ path: '/hubs/chat' })).toEqual([expect.objectContaining({ status: 500, query: expect.objectContaining({ access_token: '[redacted]' }) })]);
  });

  it('a reset cuts every connection', async () => {
    const client = await connect('alice');
    await call('POST', '/__test__/reset');
    await client.waitClosed();
    expect(hub.connectionList({ includeClosed: true })).toEqual([]);
  });
});

describe('who may join, from the state', () => {
  const server = '00000000-0000-4000-8000-0000000000a1';
  const room = '00000000-0000-4000-8000-0000000000a2';
  const hidden = '00000000-0000-4000-8000-0000000000a3';

  function state(conversationMembers?: string[]) {
    const built = emptyState();
    for (const id of [alice, bob, carol]) addFixtureUser(built, { id, username: id, password: 'x', email: `${id}@quorvel.test`, displayName: id }, '');
    addFixtureServer(
      built,
      {
        id: server,
        name: 'S',
        ownerId: alice,
        roles: [
          { id: 'everyone', name: '@everyone', position: 0, colorHex: null, isSystemDefault: true, permissions: ['SendMessages'] },
          { id: 'viewer', name: 'Viewer', position: 1, colorHex: null, permissions: ['ViewChannel'] },
        ],
        members: [{ userId: bob, roleIds: ['viewer'] }, { userId: carol }],
        channels: [{ id: room, name: 'room', type: 'text', position: 0 }],
        categories: [],
      },
      '',
    );
    if (conversationMembers) socialOf(built).conversations.set(conversation, { id: conversation, type: 'group', name: null, ownerId: null, memberIds: conversationMembers, createdAt: '', updatedAt: '' });
    return built;
  }

  const mayJoin = { conversation: stateAccess.mayJoinConversation, channel: stateAccess.mayJoinChannel };

  it.each([
    ['a conversation in a state without conversations', 'conversation', alice, conversation, undefined, false],
    ['a member of the conversation', 'conversation', alice, conversation, [alice, bob], true],
    ['someone outside the conversation', 'conversation', alice, conversation, [bob, carol], false],
    ['a member who may view the channel', 'channel', bob, room, undefined, true],
    ['the owner', 'channel', alice, room, undefined, true],
    ['a member without ViewChannel', 'channel', carol, room, undefined, false],
    ['an unknown channel', 'channel', bob, hidden, undefined, false],
  ] as const)('%s', (_name, kind, userId, id, members, allowed) => {
    expect(mayJoin[kind](state(members && [...members]), userId, id)).toBe(allowed);
  });
});
