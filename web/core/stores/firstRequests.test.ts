import { afterEach, describe, expect, it, vi } from 'vitest';
import { resetSessionStores } from '../session/resetRegistry';
import { forgetFirstRequests, startFirstRequests, takeFirstRequest, takeFirstServerBundle } from './firstRequests';

const api = vi.hoisted(() => ({
  getAll: vi.fn(async () => [] as unknown[]),
  fetchServerBundle: vi.fn(async (serverId: string) => ({ serverId })),
}));
vi.mock('./loadServerBundle', () => ({ fetchServerBundle: api.fetchServerBundle }));
vi.mock('../api', async (importOriginal) => {
  const actual = await importOriginal<typeof import('../api')>();
  return {
    ...actual,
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
    if (asked) expect(api.fetchServerBundle).toHaveBeenCalledWith('s1');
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
