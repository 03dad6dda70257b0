import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { Message, MessagePage } from '../../core/records';
import { useAuthStore } from '../../core/session';
import { useChannelMessageStore, useReadStateStore } from '../../core/stores';
import { makeMessage } from '../../core/test/storeFactories';
import { fetchMissedMessages, maxMissedPages } from './missedMessages';
import { reconnectPolicy } from './hubConnection';

const api = vi.hoisted(() => ({ pages: [] as MessagePage[], calls: [] as Array<string | undefined> }));
vi.mock('../../core/api', async (original) => ({
  ...(await original<object>()),
  messageApi: {
    getMessages: vi.fn(async (_channelId: string, before?: string) => {
      api.calls.push(before);
      const page = api.pages.shift();
      if (!page) throw new Error('no page');
      return page;
    }),
  },
}));

const at = (n: number) => new Date(Date.UTC(2026, 0, 1, 0, 0, n)).toISOString();
const m = (n: number, authorId = 'user-2') => makeMessage({ id: `m${n}`, channelId: 'channel-1', authorId, createdAt: at(n) });
const page = (numbers: number[], hasMore: boolean): MessagePage => ({ messages: numbers.map((n) => m(n)), hasMore, oldestId: numbers.length ? `m${numbers[0]}` : null });
const held = () => (useChannelMessageStore.getState().messages['channel-1'] ?? []).map((message: Message) => message.id);

beforeEach(() => {
  useChannelMessageStore.getState().reset();
  useReadStateStore.getState().reset();
  useAuthStore.setState({ user: { ...useAuthStore.getState().user!, id: 'user-own' } as never });
  api.pages = [];
  api.calls = [];
});

describe('fetching what the open channel missed', () => {
  it('merges the missed messages in order around one that came live meanwhile, and counts them unread', async () => {
    useChannelMessageStore.getState().setMessages('channel-1', [m(1), m(2)], true, 'm1');
    // While the page is fetched, message 5 arrives over the hub.
    api.pages = [page([2, 3, 4, 5], true)];
    const fetching = fetchMissedMessages({ channelId: 'channel-1', conversationId: null });
    useChannelMessageStore.getState().appendMessage(m(5));
    await fetching;
    expect(held()).toEqual(['m1', 'm2', 'm3', 'm4', 'm5']);
    expect(useChannelMessageStore.getState().hasMore['channel-1']).toBe(true);
    expect(useReadStateStore.getState().counts['channel-1']).toBe(2);
    expect(api.calls).toEqual([undefined]);
  });

  it('pages back until it reaches the last message held', async () => {
    useChannelMessageStore.getState().setMessages('channel-1', [m(1)], false, 'm1');
    api.pages = [page([4, 5], true), page([2, 3], true), page([1], false)];
    await fetchMissedMessages({ channelId: 'channel-1', conversationId: null });
    expect(held()).toEqual(['m1', 'm2', 'm3', 'm4', 'm5']);
    expect(api.calls).toEqual([undefined, 'm4', 'm2']);
  });

  it('shows the newest page when the gap is longer than it will fill', async () => {
    useChannelMessageStore.getState().setMessages('channel-1', [m(1)], false, 'm1');
    api.pages = Array.from({ length: maxMissedPages }, (_, index) => page([1000 - index * 2, 1001 - index * 2], true));
    await fetchMissedMessages({ channelId: 'channel-1', conversationId: null });
    expect(held()).toEqual(['m1000', 'm1001']);
    expect(useChannelMessageStore.getState().hasMore['channel-1']).toBe(true);
  });

  it('does nothing for a channel not loaded, and leaves the list when the fetch fails', async () => {
    await fetchMissedMessages({ channelId: 'channel-1', conversationId: null });
    expect(api.calls).toEqual([]);
    useChannelMessageStore.getState().setMessages('channel-1', [m(1)], false, 'm1');
    await fetchMissedMessages({ channelId: 'channel-1', conversationId: null });
    expect(held()).toEqual(['m1']);
  });
});

describe('the reconnect policy', () => {
  const unauthorized = new Error("Failed to complete negotiation with the server: Error: Unauthorized: Status code '401'");
  it.each([
    ['the lost transport, whatever its words', 0, unauthorized, 0, false],
    ['a failed attempt', 1, new Error('Failed to fetch'), 1_000, false],
    ['the last attempt', 4, new Error('Failed to fetch'), 10_000, false],
    ['after the last attempt', 5, new Error('Failed to fetch'), null, false],
    ['an attempt refused as unauthorized', 2, unauthorized, null, true],
  ] as const)('%s', (_name, previousRetryCount, retryReason, delay, refused) => {
    const onRefused = vi.fn();
    expect(reconnectPolicy(onRefused).nextRetryDelayInMilliseconds({ previousRetryCount, retryReason, elapsedMilliseconds: 0 })).toBe(delay);
    expect(onRefused).toHaveBeenCalledTimes(refused ? 1 : 0);
  });
});
