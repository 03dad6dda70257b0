import { beforeEach, describe, expect, it } from 'vitest';
import { makeChannel, makeMember, makeServer } from '../test/storeFactories';
import { mergeDirectoryMembers, useServerStore } from './serverStore';

const store = () => useServerStore.getState();

beforeEach(() => {
  store().reset();
});

describe('channel selection', () => {
  const text = makeChannel({ id: 'text-1', type: 'text' });
  const voice = makeChannel({ id: 'voice-1', type: 'voice' });

  it.each([
    { name: 'no channel list yet', channels: undefined, expected: null },
    { name: 'only voice channels', channels: [voice], expected: null },
    { name: 'a voice channel first', channels: [voice, text, makeChannel({ id: 'text-2' })], expected: 'text-1' },
  ])('setActiveServer with $name selects $expected', ({ channels, expected }) => {
    if (channels) store().setChannels('server-1', channels);
    store().setActiveChannel('stale');
    store().setActiveServer('server-1');
    expect(store()).toMatchObject({ activeServerId: 'server-1', activeChannelId: expected, activeTextChannelId: expected });
  });

  it('removing the active server clears all three selections; removing another leaves them', () => {
    store().setServers([makeServer({ id: 'a' }), makeServer({ id: 'b' })]);
    store().setChannels('a', [makeChannel({ id: 'a-text', serverId: 'a' })]);
    store().setActiveServer('a');

    store().removeServer('b');
    expect(store()).toMatchObject({ activeServerId: 'a', activeChannelId: 'a-text', activeTextChannelId: 'a-text' });

    store().removeServer('a');
    expect(store()).toMatchObject({ servers: [], activeServerId: null, activeChannelId: null, activeTextChannelId: null });
  });
});

describe('server list', () => {
  it('removeServer deletes the server from every map', () => {
    const id = 'gone';
    store().setServers([makeServer({ id })]);
    store().setCategories(id, []);
    store().setChannels(id, []);
    store().setMembers(id, []);
    store().setMemberDirectoryPage(id, { members: [], nextCursor: 'c' });
    store().setRoles(id, []);
    store().setCommands(id, []);
    store().setChannels('kept', [makeChannel({ serverId: 'kept' })]);

    store().removeServer(id);

    for (const map of ['categories', 'channels', 'members', 'memberDirectory', 'memberDirectoryState', 'roles', 'commands'] as const) {
      expect(Object.keys(store()[map]), map).not.toContain(id);
    }
    expect(store().channels.kept).toHaveLength(1);
  });

  it('updateServer replaces a listed server in place and ignores an unlisted one', () => {
    store().setServers([makeServer({ id: 'a' }), makeServer({ id: 'b' })]);
    store().updateServer(makeServer({ id: 'a', name: 'Renamed' }));
    expect(store().servers.map((server) => server.name)).toEqual(['Renamed', 'Server']);

    const before = useServerStore.getState();
    store().updateServer(makeServer({ id: 'unknown' }));
    expect(useServerStore.getState()).toBe(before);
  });

  it('addCategory and addChannel append to the list of their server, an absent list counting as empty', () => {
    store().addChannel(makeChannel({ id: 'c1', serverId: 's' }));
    store().addChannel(makeChannel({ id: 'c2', serverId: 's' }));
    store().addCategory({ id: 'cat', serverId: 's', name: 'Cat', position: 0 });
    expect(store().channels.s?.map((channel) => channel.id)).toEqual(['c1', 'c2']);
    expect(store().categories.s?.map((category) => category.id)).toEqual(['cat']);
  });
});

describe('member directory', () => {
  it('mergeDirectoryMembers replaces a repeated member where it stands and appends new ones in page order', () => {
    const stored = [makeMember({ userId: 'a' }), makeMember({ userId: 'b' })];
    const renamed = makeMember({ userId: 'a', displayName: 'A again' });
    const merged = mergeDirectoryMembers(stored, [makeMember({ userId: 'c' }), renamed, makeMember({ userId: 'd' })]);
    expect(merged.map((member) => member.userId)).toEqual(['a', 'b', 'c', 'd']);
    expect(merged[0]).toBe(renamed);
    expect(stored.map((member) => member.userId)).toEqual(['a', 'b']);
    expect(mergeDirectoryMembers(stored, [])).toBe(stored);
  });

  it('pages and the loading flag keep the directory state consistent', () => {
    store().setMemberDirectoryPage('s', { members: [makeMember({ userId: 'a' })], nextCursor: 'page-2' });
    expect(store().memberDirectoryState.s).toEqual({ nextCursor: 'page-2', loading: false });

    store().setMemberDirectoryLoading('s', true);
    expect(store().memberDirectoryState.s).toEqual({ nextCursor: 'page-2', loading: true });

    store().appendMemberDirectoryPage('s', { members: [makeMember({ userId: 'b' })], nextCursor: null });
    expect(store().memberDirectory.s?.map((member) => member.userId)).toEqual(['a', 'b']);
    expect(store().memberDirectoryState.s).toEqual({ nextCursor: null, loading: false });

    store().setMemberDirectoryLoading('other', true);
    expect(store().memberDirectoryState.other).toEqual({ nextCursor: null, loading: true });
  });
});

describe('member updates', () => {
  beforeEach(() => {
    for (const serverId of ['s1', 's2']) {
      store().setMembers(serverId, [makeMember({ userId: 'me' }), makeMember({ userId: 'other' })]);
      store().setMemberDirectoryPage(serverId, { members: [makeMember({ userId: 'me' })], nextCursor: null });
    }
    store().setMembers('s3', [makeMember({ userId: 'other' })]);
  });

  it('updateMemberStatus changes the user in every server list and directory at once', () => {
    const untouched = store().members.s3;
    store().updateMemberStatus('me', 'dnd');
    for (const serverId of ['s1', 's2']) {
      expect(store().members[serverId]?.find((member) => member.userId === 'me')?.status).toBe('dnd');
      expect(store().memberDirectory[serverId]?.[0]?.status).toBe('dnd');
      expect(store().members[serverId]?.find((member) => member.userId === 'other')?.status).toBe('online');
    }
    expect(store().members.s3).toBe(untouched);
  });

  it('updateMemberProfile merges the given fields only', () => {
    store().updateMemberProfile('me', { displayName: 'New', avatarUrl: null });
    const member = store().members.s1?.[0];
    expect(member).toMatchObject({ displayName: 'New', avatarUrl: null, username: 'me' });
    expect(store().memberDirectory.s2?.[0]).toMatchObject({ displayName: 'New', avatarUrl: null });
  });

  it.each([
    ['updateMemberRoles', () => store().updateMemberRoles('s1', 'me', ['r1']), { roleIds: ['r1'] }],
    ['updateMemberMute', () => store().updateMemberMute('s1', 'me', true), { isMuted: true }],
    ['updateMemberTextMute', () => store().updateMemberTextMute('s1', 'me', true), { isTextMuted: true }],
    ['updateMemberTimeout', () => store().updateMemberTimeout('s1', 'me', '2030-01-01T00:00:00Z'), { timedOutUntil: '2030-01-01T00:00:00Z' }],
    ['updateMemberMentionsEnabled', () => store().updateMemberMentionsEnabled('s1', 'me', false), { mentionsEnabled: false }],
  ])('%s sets the field in the server list and directory, and nowhere else', (_name, act, expected) => {
    const otherServer = store().members.s2;
    act();
    expect(store().members.s1?.[0]).toMatchObject(expected);
    expect(store().memberDirectory.s1?.[0]).toMatchObject(expected);
    expect(store().members.s2).toBe(otherServer);
  });
});
