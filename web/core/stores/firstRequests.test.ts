import { afterEach, describe, expect, it, vi } from 'vitest';
import { resetSessionStores } from '../session/resetRegistry';
import { forgetFirstRequests, startFirstRequests, takeFirstRequest } from './firstRequests';

const api = vi.hoisted(() => ({ getAll: vi.fn(async () => [] as unknown[]) }));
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
  api.getAll.mockClear();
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
