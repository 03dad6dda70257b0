// @vitest-environment jsdom
import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { Channel } from '../../core/records';
import { useServerStore } from '../../core/stores';
import { makeChannel } from '../../core/test/storeFactories';
import { apiError, resetStores, toastTexts } from '../../core/test/adminFixtures';
import { moveLayoutItem } from './channelLayout';
import { createLayoutSaveQueue, currentLayout, type LayoutPlan } from './layoutSave';

const api = vi.hoisted(() => ({ reorderChannelLayout: vi.fn() }));
vi.mock('../../core/api', async (importOriginal) => {
  const actual = await importOriginal<typeof import('../../core/api')>();
  return { ...actual, serverApi: { ...actual.serverApi, reorderChannelLayout: api.reorderChannelLayout } };
});

const channel = (id: string, position: number): Channel => makeChannel({ id, serverId: 's', name: id, categoryId: null, position });
const order = () => currentLayout('s').channels.map((entry) => entry.id);

/** Moves the named channel to the top-level index, on the lists current when the save runs. */
const moving = (id: string, index: number): LayoutPlan => (current) =>
  moveLayoutItem(current.categories, current.channels, { kind: 'channel', id }, { scope: 'top-level', index });

function deferred() {
  let resolve!: () => void;
  let reject!: (error: unknown) => void;
  const promise = new Promise<void>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

beforeEach(() => {
  resetStores();
  api.reorderChannelLayout.mockReset();
  vi.spyOn(console, 'warn').mockImplementation(() => undefined);
  useServerStore.getState().setCategories('s', []);
  useServerStore.getState().setChannels('s', [channel('a', 0), channel('b', 1), channel('c', 2)]);
});

describe('saving the channel layout', () => {
  it('shows the new order before the service answers and sends every channel in the order held before the move', async () => {
    const answer = deferred();
    api.reorderChannelLayout.mockReturnValue(answer.promise);
    const queue = createLayoutSaveQueue();
    const saved = queue.save({ serverId: 's', plan: moving('a', 3), refresh: vi.fn() });
    await vi.waitFor(() => expect(api.reorderChannelLayout).toHaveBeenCalledTimes(1));
    expect(order()).toEqual(['b', 'c', 'a']);
    expect(api.reorderChannelLayout).toHaveBeenCalledWith('s', {
      categories: [],
      channels: [
        { id: 'a', categoryId: null, position: 2 },
        { id: 'b', categoryId: null, position: 0 },
        { id: 'c', categoryId: null, position: 1 },
      ],
    });
    answer.resolve();
    await expect(saved).resolves.toBe('saved');
    expect(toastTexts()).toEqual([]);
  });

  it.each([
    ['the reload works: the server’s order is shown', true, ['c', 'b', 'a']],
    ['the reload fails too: the order before the move comes back', false, ['a', 'b', 'c']],
  ])('a refused save says so and is undone; %s', async (_case, reloadWorks, expected) => {
    api.reorderChannelLayout.mockRejectedValue(apiError(500, { code: 'local.injected_failure' }));
    const refresh = vi.fn(async () => {
      // Meanwhile the order on the service became another one.
      if (!reloadWorks) throw new Error('offline');
      useServerStore.getState().setChannels('s', [channel('c', 0), channel('b', 1), channel('a', 2)]);
    });
    await expect(createLayoutSaveQueue().save({ serverId: 's', plan: moving('a', 3), refresh })).resolves.toBe('failed');
    expect(refresh).toHaveBeenCalledTimes(1);
    expect(toastTexts('error')).toEqual(['The channel order could not be saved.']);
    expect(order()).toEqual(expected);
  });

  it('runs one save at a time, each planned on the lists left by the one before, and counts what is pending', async () => {
    const first = deferred();
    api.reorderChannelLayout.mockReturnValueOnce(first.promise).mockResolvedValueOnce(undefined);
    const pending: number[] = [];
    const queue = createLayoutSaveQueue((count) => pending.push(count));
    const one = queue.save({ serverId: 's', plan: moving('a', 3), refresh: vi.fn() });
    const two = queue.save({ serverId: 's', plan: moving('c', 0), refresh: vi.fn() });
    expect(queue.pending()).toBe(2);
    await vi.waitFor(() => expect(api.reorderChannelLayout).toHaveBeenCalledTimes(1));
    await new Promise((resolve) => setTimeout(resolve, 10));
    expect(api.reorderChannelLayout).toHaveBeenCalledTimes(1);

    // The first is refused and rolled back: the second moves c within a, b, c.
    first.reject(apiError(500, {}));
    await expect(one).resolves.toBe('failed');
    await expect(two).resolves.toBe('saved');
    expect(order()).toEqual(['c', 'a', 'b']);
    expect(api.reorderChannelLayout).toHaveBeenCalledTimes(2);
    expect(pending).toEqual([1, 2, 1, 0]);
  });

  it('sends nothing for a plan that finds no move', async () => {
    await expect(createLayoutSaveQueue().save({ serverId: 's', plan: moving('gone', 0), refresh: vi.fn() })).resolves.toBe('skipped');
    expect(api.reorderChannelLayout).not.toHaveBeenCalled();
  });
});
