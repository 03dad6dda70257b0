import { afterEach, describe, expect, it, vi } from 'vitest';
import { resetSessionStores } from '../session/resetRegistry';
import { forgetFirstRequests, keepFirstChannelPageFor, startFirstRequests, takeFirstChannelPage, takeFirstRequest, takeFirstServerBundle } from './firstRequests';

const api = vi.hoisted(() => ({
  getAll: vi.fn(async () => [] as unknown[]),
  // The channels the structure's channel request answers, told as soon as it does.
  channels: [] as unknown[],
  fetchServerBundle: vi.fn(async (serverId: string, channelsKnown?: (channels: never[]) => void) => {
    channelsKnown?.(api.channels as never[]);
    return { serverId };
  }),
  getMessages: vi.fn(async (channelId: string) => ({ channelId })),
}));
vi.mock('./loadServerBundle', () => ({ fetchServerBundle: api.fetchServerBundle }));
vi.mock('../api', async (importOriginal) => {
  const actual = await importOriginal<typeof import('../api')>();
  return {
    ...actual,
    messageApi: { ...actual.messageApi, getMessages: api.getMessages },
    serverApi: { ...actual.serverApi, getAll: api.getAll },
    notificationApi: { ...actual.notificationApi, getCenter: vi.fn(async () => ({})) },
    friendsApi: { ...actual.friendsApi, getOverview: vi.fn(async () => ({})) },
    conversationApi: { ...actual.conversationApi, getAll: vi.fn(async () => []) },
  };
});

afterEach(() => {
  forgetFirstRequests();
  api.getAll.mockReset();
  api.getAll.mockImplementation(async () => []);
  api.fetchServerBundle.mockClear();
  api.getMessages.mockClear();
  api.channels = [];
});

describe('the first requests of a signed-in start', () => {
  it.each([
    ['started early: the early answer, once, then a fresh request', true, 1, 1],
    ['not started: a fresh request', false, 0, 1],
  ])('%s', async (_case, early, afterStart, afterTaking) => {
    if (early) startFirstRequests();
    // Started twice (a second render, say), asked once.
    if (early) startFirstRequests();
    expect(api.getAll).toHaveBeenCalledTimes(afterStart);
    await takeFirstRequest('servers');
    expect(api.getAll).toHaveBeenCalledTimes(afterTaking);
    await takeFirstRequest('servers');
    expect(api.getAll).toHaveBeenCalledTimes(afterTaking + 1);
  });

  it('drops what was started when the session ends, so the next user asks afresh', async () => {
    startFirstRequests();
    resetSessionStores();
    await takeFirstRequest('servers');
    expect(api.getAll).toHaveBeenCalledTimes(2);
  });
});

describe("the first server's structure, asked for once the server list is in", () => {
  const flush = () => new Promise((resolve) => setTimeout(resolve, 0));

  it.each([
    ['the start opens the first listed server: the early structure, once', [{ id: 's1' }, { id: 's2' }], 's1', 1, true],
    ['the start opens another server: none, and none later either', [{ id: 's1' }, { id: 's2' }], 's2', 1, false],
    ['no server listed: nothing asked for', [], 's1', 0, false],
  ])('%s', async (_case, servers, opened, asked, early) => {
    api.getAll.mockImplementation(async () => servers);
    startFirstRequests();
    await takeFirstRequest('servers');
    expect(api.fetchServerBundle).toHaveBeenCalledTimes(asked);
    if (asked) expect(api.fetchServerBundle).toHaveBeenCalledWith('s1', expect.any(Function));
    const taken = takeFirstServerBundle(opened);
    expect(taken !== undefined).toBe(early);
    if (taken) expect(await taken).toEqual({ serverId: 's1' });
    expect(takeFirstServerBundle('s1')).toBeUndefined();
  });

  it('asks for nothing when the session ended before the list answered', async () => {
    let answer: (servers: unknown[]) => void = () => undefined;
    api.getAll.mockImplementation(() => new Promise((resolve) => (answer = resolve)));
    startFirstRequests();
    resetSessionStores();
    answer([{ id: 's1' }]);
    await flush();
    expect(api.fetchServerBundle).not.toHaveBeenCalled();
    expect(takeFirstServerBundle('s1')).toBeUndefined();
  });
});

describe("the first text channel's newest page, asked for once that server's channels are known", () => {
  const readable = { effectivePermissions: ['ViewChannel', 'ReadMessageHistory'] };
  const channels = [
    { id: 'v1', type: 'voice', ...readable },
    { id: 'c1', type: 'text', ...readable },
    { id: 'c2', type: 'text', ...readable },
  ];
  const servers = [{ id: 's1' }, { id: 's2' }];

  async function startWith(list: unknown[]): Promise<void> {
    api.channels = list;
    api.getAll.mockImplementation(async () => servers);
    startFirstRequests();
    await takeFirstRequest('servers');
  }

  it.each([
    ['the start opens that server and its list that channel: the early page, once', channels, 's1', 'c1', 1, true],
    ['the list opens another channel first: none, and none later either', channels, 's1', 'c2', 1, false],
    ['the start opens another server: dropped', channels, 's2', 'c1', 1, false],
    ['a channel whose history the user may not read: not asked for', [{ id: 'c1', type: 'text', effectivePermissions: ['ViewChannel'] }], 's1', 'c1', 0, false],
    ['no text channel: not asked for', [channels[0]], 's1', 'c1', 0, false],
  ])('%s', async (_case, list, openedServer, openedChannel, asked, early) => {
    await startWith(list);
    expect(api.getMessages).toHaveBeenCalledTimes(asked);
    if (asked) expect(api.getMessages).toHaveBeenCalledWith('c1');
    takeFirstServerBundle(openedServer);
    const taken = takeFirstChannelPage(openedChannel);
    expect(taken !== undefined).toBe(early);
    if (taken) expect({ serverId: taken.serverId, page: await taken.page }).toEqual({ serverId: 's1', page: { channelId: 'c1' } });
    expect(takeFirstChannelPage('c1')).toBeUndefined();
  });

  it.each([
    ['shows that channel: kept for its list', 'c1', true],
    ['shows a voice channel (a resumed room): dropped', 'v1', false],
    ['shows no channel (a resumed conversation call): dropped', null, false],
  ])('a start that %s', async (_case, shown, kept) => {
    await startWith(channels);
    takeFirstServerBundle('s1');
    keepFirstChannelPageFor(shown);
    // Only the channel's own list, at once, may show it; taken any later it would be a stale page.
    expect(takeFirstChannelPage('c1') !== undefined).toBe(kept);
  });

  it('drops the page when the session ends, and asks for none when it ended before the channels answered', async () => {
    await startWith(channels);
    resetSessionStores();
    expect(takeFirstChannelPage('c1')).toBeUndefined();

    api.getMessages.mockClear();
    let channelsAnswer: () => void = () => undefined;
    api.fetchServerBundle.mockImplementationOnce(async (serverId, channelsKnown) => {
      await new Promise<void>((resolve) => (channelsAnswer = resolve));
      channelsKnown?.(channels as never[]);
      return { serverId };
    });
    await startWith(channels);
    resetSessionStores();
    channelsAnswer();
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(api.getMessages).not.toHaveBeenCalled();
    expect(takeFirstChannelPage('c1')).toBeUndefined();
  });
});
