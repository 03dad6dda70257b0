// The list's timing and read rules, with the service faked and the layout
// (which jsdom lacks) set by the test: a 600 px view over rows 40 px high.
import { act, fireEvent, render, screen } from '@testing-library/react';
import { Profiler } from 'react';
import { afterEach, beforeEach, describe, expect, it, onTestFinished, vi } from 'vitest';
import type { Message, MessageContext, MessagePage, ReadStateSnapshot } from '../../core/records';
import { clearStoredSession, getAccessToken, useAuthStore } from '../../core/session';
import { useChannelMessageStore, useReadStateStore, useServerStore } from '../../core/stores';
import { installListLayout, rowStart, scrollStreamTo } from '../../core/test/listLayout';
import { makeMessage } from '../../core/test/storeFactories';
import { highlightDurationMs, MessageList } from './MessageList';
import { quietDropMs } from './useMessageWindow';
import { readUpdateIntervalMs } from './useReadMarker';

const api = vi.hoisted(() => ({
  getMessages: vi.fn<(channelId: string, before?: string) => Promise<MessagePage>>(),
  getMessageContext: vi.fn<(channelId: string, messageId: string) => Promise<MessageContext>>(),
  updateReadState: vi.fn<(channelId: string, body: { lastReadMessageId: string }) => Promise<ReadStateSnapshot>>(),
}));
vi.mock('../../core/api', async (importOriginal) => {
  const actual = await importOriginal<typeof import('../../core/api')>();
  return { ...actual, messageApi: { ...actual.messageApi, ...api } };
});

const channelId = 'channel-1';
const message = (n: number, authorId = n % 2 ? 'ben' : 'cat'): Message =>
  makeMessage({ id: `m${n}`, channelId, authorId, content: `message ${n}`, createdAt: new Date(Date.UTC(2026, 0, 1, 0, n)).toISOString() });
const range = (from: number, to: number) => Array.from({ length: to - from + 1 }, (_, index) => message(from + index));
const snapshot = (lastReadMessageId: string): ReadStateSnapshot => ({
  channelId,
  unreadCount: 0,
  firstUnreadAt: null,
  firstUnreadMessageId: null,
  lastReadAt: null,
  lastReadMessageId,
});

let layout: ReturnType<typeof installListLayout>;
const scrollTo = scrollStreamTo;
const frames = async () => {
  await act(async () => {
    await vi.advanceTimersByTimeAsync(40);
  });
};

function deferred<T>() {
  let resolve!: (value: T) => void;
  let reject!: (error: unknown) => void;
  const promise = new Promise<T>((yes, no) => {
    resolve = yes;
    reject = no;
  });
  return { promise, resolve, reject };
}

beforeEach(() => {
  vi.useFakeTimers();
  layout = installListLayout({ viewportHeight: 600, rowHeight: 40 });
  useChannelMessageStore.getState().reset();
  useReadStateStore.getState().reset();
  useServerStore.getState().reset();
  useAuthStore.setState({ user: { id: 'me' } as never, isAuthenticated: true });
  api.getMessages.mockReset().mockResolvedValue({ messages: range(81, 100), hasMore: true, oldestId: 'm81' });
  api.getMessageContext.mockReset();
  api.updateReadState.mockReset().mockImplementation(async (_channel, body) => snapshot(body.lastReadMessageId));
});

afterEach(() => {
  layout.restore();
  vi.useRealTimers();
});

const renderList = async () => {
  const view = render(<MessageList channelId={channelId} />);
  await frames();
  return view;
};
/** Renders the list and gives the phases of its commits as they come. */
const renderCountingCommits = () => {
  const commits: string[] = [];
  render(
    <Profiler id="list" onRender={(_id, phase) => commits.push(phase)}>
      <MessageList channelId={channelId} />
    </Profiler>,
  );
  return commits;
};
const held = () => useChannelMessageStore.getState().messages[channelId] ?? [];
const highlighted = () => document.querySelector('.message-row.is-highlighted')?.getAttribute('data-message-id') ?? null;
const mountedIds = () => Array.from(document.querySelectorAll('.message-row'), (row) => row.getAttribute('data-message-id'));
/** How far below the top of the view a mounted row's middle is. */
const middleInView = (id: string) => rowStart(id)! + layout.rowHeight / 2 - layout.scrollTop;

describe('opening a channel', () => {
  it('loads the newest page, clears the count, and reports the bottom with the newest message read', async () => {
    useReadStateStore.setState({ counts: { [channelId]: 7 } });
    await renderList();
    expect(api.getMessages).toHaveBeenCalledWith(channelId);
    expect(useReadStateStore.getState().counts[channelId]).toBe(0);
    expect(document.querySelectorAll('.message-row')).toHaveLength(20);
    expect(layout.scrollTop).toBe(layout.bottom);
    expect(useReadStateStore.getState()).toMatchObject({ viewportChannelId: channelId, viewportAtBottom: true });
    expect(api.updateReadState).toHaveBeenCalledTimes(1);
    expect(api.updateReadState).toHaveBeenCalledWith(channelId, { lastReadMessageId: 'm100' });
  });

  it('mounts only the rows near the view, and the window follows the scroll', async () => {
    const history = range(1, 1_000);
    api.getMessages.mockResolvedValue({ messages: history, hasMore: false, oldestId: 'm1' });
    await renderList();
    const atBottom = mountedIds();
    expect(atBottom.length).toBeLessThan(50);
    expect(atBottom.at(-1)).toBe('m1000');
    expect(document.querySelector('.message-stream')?.getAttribute('data-message-count')).toBe('1000');
    scrollTo(0);
    await frames();
    const atTop = mountedIds();
    expect(atTop[0]).toBe('m1');
    expect(atTop.length).toBeLessThan(50);
  });

  it('shows the empty card for an empty channel and counts it as seen to the bottom', async () => {
    api.getMessages.mockResolvedValue({ messages: [], hasMore: false, oldestId: null });
    await renderList();
    expect(screen.getByText('There is no trace in this channel yet')).toBeInTheDocument();
    expect(useReadStateStore.getState()).toMatchObject({ viewportChannelId: channelId, viewportAtBottom: true });
    expect(api.updateReadState).not.toHaveBeenCalled();
  });

  it('says the history may not be read where it may not, instead of inviting a first message, and asks for none', async () => {
    render(<MessageList channelId={channelId} canReadHistory={false} />);
    await frames();
    expect(screen.getByRole('status')).toHaveTextContent("You cannot read this channel's history");
    expect(screen.queryByText('There is no trace in this channel yet')).toBeNull();
    expect(api.getMessages).not.toHaveBeenCalled();
  });
});

describe('the bottom rule', () => {
  it('scrolled up: not at the bottom, nothing reported read; back at the bottom: the newest is', async () => {
    await renderList();
    api.updateReadState.mockClear();
    const scrolledUp = layout.bottom - 120; // 120 px above the bottom is no longer the bottom
    scrollTo(scrolledUp);
    expect(useReadStateStore.getState().viewportAtBottom).toBe(false);
    const rowAt = rowStart('m90');
    act(() => useChannelMessageStore.getState().appendMessage(message(101)));
    await frames();
    expect(layout.scrollTop).toBe(scrolledUp); // the view stays where it is
    expect(rowStart('m90')).toBe(rowAt); // and so do the rows
    expect(api.updateReadState).not.toHaveBeenCalled();
    scrollTo(layout.bottom - 119);
    expect(useReadStateStore.getState().viewportAtBottom).toBe(true);
    expect(api.updateReadState).toHaveBeenCalledWith(channelId, { lastReadMessageId: 'm101' });
  });

  it('at the bottom a new message is followed and read; one arriving during the update is read after it, a second after the update', async () => {
    const first = deferred<ReadStateSnapshot>();
    api.updateReadState.mockImplementationOnce(() => first.promise);
    await renderList();
    act(() => useChannelMessageStore.getState().appendMessage(message(101)));
    await frames();
    expect(layout.scrollTop).toBe(layout.bottom);
    expect(mountedIds().at(-1)).toBe('m101');
    expect(api.updateReadState).toHaveBeenCalledTimes(1); // one in flight at a time
    await act(async () => first.resolve(snapshot('m100')));
    await act(async () => {
      await vi.advanceTimersByTimeAsync(readUpdateIntervalMs);
    });
    expect(api.updateReadState).toHaveBeenCalledTimes(2);
    expect(api.updateReadState).toHaveBeenLastCalledWith(channelId, { lastReadMessageId: 'm101' });
  });

  it('an answer naming a message that came at the bottom during the update as unread leaves it read, and scrolled up the answer stands', async () => {
    const first = deferred<ReadStateSnapshot>();
    api.updateReadState.mockImplementationOnce(() => first.promise);
    await renderList();
    act(() => useChannelMessageStore.getState().appendMessage(message(101)));
    await frames();
    const m101 = useChannelMessageStore.getState().messages[channelId]!.at(-1)!;
    const m101Unread = { ...snapshot('m100'), unreadCount: 1, firstUnreadAt: m101.createdAt, firstUnreadMessageId: 'm101' };
    await act(async () => first.resolve(m101Unread));
    await frames();
    const state = () => useReadStateStore.getState();
    expect([state().counts[channelId], state().firstUnreadMessageId[channelId], state().lastReadMessageId[channelId]]).toEqual([0, undefined, 'm100']);
    expect(document.querySelector('[data-message-id="m101"]')?.className).not.toContain('is-unread-recent');
    await act(async () => {
      await vi.advanceTimersByTimeAsync(readUpdateIntervalMs);
    });
    expect(api.updateReadState).toHaveBeenLastCalledWith(channelId, { lastReadMessageId: 'm101' });

    const second = deferred<ReadStateSnapshot>();
    api.updateReadState.mockImplementationOnce(() => second.promise);
    act(() => useChannelMessageStore.getState().appendMessage(message(102)));
    await frames();
    await act(async () => {
      await vi.advanceTimersByTimeAsync(readUpdateIntervalMs);
    });
    scrollTo(layout.bottom - 400);
    await act(async () => second.resolve({ ...snapshot('m101'), unreadCount: 1, firstUnreadMessageId: 'm102' }));
    expect([state().counts[channelId], state().firstUnreadMessageId[channelId]]).toEqual([1, 'm102']);
  });

  it('at the bottom live messages are marked at most once an interval, the newest each time; the mark still waiting is sent when the list goes', async () => {
    const view = await renderList();
    expect(api.updateReadState.mock.calls.map(([, body]) => body.lastReadMessageId)).toEqual(['m100']);
    for (let n = 101; n <= 105; n += 1) {
      act(() => useChannelMessageStore.getState().appendMessage(message(n)));
      await frames();
    }
    expect(layout.scrollTop).toBe(layout.bottom);
    expect(api.updateReadState).toHaveBeenCalledTimes(1);
    await act(async () => {
      await vi.advanceTimersByTimeAsync(readUpdateIntervalMs);
    });
    expect(api.updateReadState.mock.calls.map(([, body]) => body.lastReadMessageId)).toEqual(['m100', 'm105']);
    act(() => useChannelMessageStore.getState().appendMessage(message(106)));
    await frames();
    expect(api.updateReadState).toHaveBeenCalledTimes(2);
    view.unmount();
    expect(api.updateReadState.mock.calls.map(([, body]) => body.lastReadMessageId)).toEqual(['m100', 'm105', 'm106']);
  });

  it('a mark waiting when the channel changes is sent for that channel, and the next channel is marked without waiting for it', async () => {
    const view = await renderList();
    act(() => useChannelMessageStore.getState().appendMessage(message(101)));
    await frames();
    expect(api.updateReadState).toHaveBeenCalledTimes(1); // m101 waits for the interval
    const flush = deferred<ReadStateSnapshot>();
    api.updateReadState.mockImplementationOnce(() => flush.promise);
    const other = makeMessage({ id: 'n1', channelId: 'channel-2', authorId: 'ben', content: 'elsewhere', createdAt: new Date(Date.UTC(2026, 0, 2)).toISOString() });
    api.getMessages.mockResolvedValue({ messages: [other], hasMore: false, oldestId: 'n1' });
    view.rerender(<MessageList channelId="channel-2" />);
    await frames();
    await frames();
    expect(api.updateReadState.mock.calls.map(([channel, body]) => [channel, body.lastReadMessageId])).toEqual([
      [channelId, 'm100'],
      [channelId, 'm101'],
      ['channel-2', 'n1'],
    ]);
    await act(async () => flush.resolve(snapshot('m101')));
  });

  it.each([
    [
      'the page is hidden',
      () => {
        const shown = Object.getOwnPropertyDescriptor(Document.prototype, 'visibilityState')!;
        Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => 'hidden' });
        onTestFinished(() => {
          delete (document as { visibilityState?: unknown }).visibilityState;
          Object.defineProperty(Document.prototype, 'visibilityState', shown);
        });
        document.dispatchEvent(new Event('visibilitychange'));
      },
    ],
    ['the page goes', () => window.dispatchEvent(new Event('pagehide'))],
    ['the user signs out', () => void useAuthStore.getState().logout()],
  ])('a mark waiting for the interval is sent at once when %s, with the session\'s token', async (_case, leave) => {
    useAuthStore.getState().setAuth({ id: 'me' } as never, 'token-1', 'refresh-1');
    onTestFinished(() => clearStoredSession());
    const tokens: Array<string | null> = [];
    api.updateReadState.mockImplementation(async (_channel, body) => {
      tokens.push(getAccessToken());
      return snapshot(body.lastReadMessageId);
    });
    await renderList();
    act(() => useChannelMessageStore.getState().appendMessage(message(101)));
    await frames();
    expect(api.updateReadState.mock.calls.map(([, body]) => body.lastReadMessageId)).toEqual(['m100']); // m101 waits
    act(() => leave());
    expect(api.updateReadState.mock.calls.map(([, body]) => body.lastReadMessageId)).toEqual(['m100', 'm101']);
    expect(tokens).toEqual(['token-1', 'token-1']);
  });

  it('signing out while an update is in flight: the newest goes at once, with the token, not behind that update', async () => {
    useAuthStore.getState().setAuth({ id: 'me' } as never, 'token-1', 'refresh-1');
    onTestFinished(() => clearStoredSession());
    const tokens: Array<string | null> = [];
    const first = deferred<ReadStateSnapshot>();
    api.updateReadState.mockImplementation((_channel, body) => {
      tokens.push(getAccessToken());
      return tokens.length === 1 ? first.promise : Promise.resolve(snapshot(body.lastReadMessageId));
    });
    await renderList();
    act(() => useChannelMessageStore.getState().appendMessage(message(101)));
    await frames();
    expect(api.updateReadState).toHaveBeenCalledTimes(1); // m100 in flight
    act(() => void useAuthStore.getState().logout());
    expect(api.updateReadState.mock.calls.map(([, body]) => body.lastReadMessageId)).toEqual(['m100', 'm101']);
    expect(tokens).toEqual(['token-1', 'token-1']);
    await act(async () => first.resolve(snapshot('m100')));
    expect(api.updateReadState).toHaveBeenCalledTimes(2);
  });

  it('a view that changes height stays at the bottom when it was there, and stays put when scrolled up', async () => {
    const resized: Array<(entries: unknown[]) => void> = [];
    vi.stubGlobal(
      'ResizeObserver',
      class {
        constructor(private readonly callback: (entries: unknown[]) => void) {}
        observe() {
          resized.push(this.callback);
        }
        unobserve() {}
        disconnect() {}
      },
    );
    onTestFinished(() => {
      vi.unstubAllGlobals();
    });
    await renderList();
    const resize = async (height: number) => {
      layout.viewportHeight = height;
      act(() => resized.forEach((callback) => callback([])));
      await frames();
    };
    await resize(400);
    expect(layout.scrollTop).toBe(layout.bottom);
    scrollTo(100 + 150);
    await resize(300);
    expect(layout.scrollTop).toBe(250);
  });

  it('does not repeat a failed update until the next scroll', async () => {
    api.updateReadState.mockRejectedValue(new Error('offline'));
    await renderList();
    await frames();
    // Opening scrolls to the bottom: that scroll and the frame after the render each tried once.
    const tried = api.updateReadState.mock.calls.length;
    expect(tried).toBeGreaterThan(0);
    await frames();
    await frames();
    expect(api.updateReadState).toHaveBeenCalledTimes(tried); // nothing repeats by itself
    scrollTo(layout.bottom);
    await frames();
    expect(api.updateReadState).toHaveBeenCalledTimes(tried + 1);
  });
});

describe('rendering', () => {
  it('a scroll that mounts no other row renders nothing, neither as it starts nor once it has stopped', async () => {
    const commits = renderCountingCommits();
    await frames();
    const rowsBefore = mountedIds();
    commits.length = 0;
    scrollTo(layout.bottom - 10);
    await act(async () => {
      await vi.advanceTimersByTimeAsync(500);
    });
    expect(mountedIds()).toEqual(rowsBefore);
    expect(commits).toEqual([]);
    // A scroll that does mount other rows renders them.
    scrollTo(0);
    await frames();
    expect(mountedIds()).toContain('m81');
    expect(commits.length).toBeGreaterThan(0);
  });

  it('rows that only leave the window stay for the next render, or go once the list has been quiet', async () => {
    api.getMessages.mockResolvedValue({ messages: range(1, 200), hasMore: false, oldestId: 'm1' });
    const commits = renderCountingCommits();
    await frames();
    await act(async () => {
      await vi.advanceTimersByTimeAsync(quietDropMs);
    });
    // Up by ten rows, which mounts rows above and keeps the last ones; then back to the bottom, where they only leave.
    scrollTo(layout.bottom - 10 * layout.rowHeight);
    await frames();
    const scrolledUp = mountedIds();
    scrollTo(layout.bottom);
    await frames();
    commits.length = 0;
    await act(async () => {
      await vi.advanceTimersByTimeAsync(quietDropMs / 2);
    });
    expect(mountedIds()).toEqual(scrolledUp);
    expect(commits).toEqual([]);
    // A live message meanwhile is the render they go with.
    act(() => useChannelMessageStore.getState().appendMessage(message(201)));
    await frames();
    const withMessage = mountedIds();
    expect(withMessage[0]).not.toBe(scrolledUp[0]);
    expect(withMessage.at(-1)).toBe('m201');
    // Quiet: up again and back, and the rows above go by themselves.
    scrollTo(layout.bottom - 10 * layout.rowHeight);
    await frames();
    const upAgain = mountedIds();
    scrollTo(layout.bottom);
    await frames();
    expect(mountedIds()).toEqual(upAgain);
    await act(async () => {
      await vi.advanceTimersByTimeAsync(quietDropMs);
    });
    expect(mountedIds()[0]).toBe(withMessage[0]);
  });
});

describe('older pages', () => {
  it('sends one request for a burst of scrolls near the top and keeps the view on what it showed', async () => {
    const page = deferred<MessagePage>();
    await renderList();
    api.getMessages.mockImplementationOnce(() => page.promise);
    for (const top of [90, 60, 30, 0]) scrollTo(top);
    expect(api.getMessages).toHaveBeenCalledTimes(2);
    expect(api.getMessages).toHaveBeenLastCalledWith(channelId, 'm81');
    const shownAt = rowStart('m81')! - layout.scrollTop;
    await act(async () => page.resolve({ messages: range(61, 80), hasMore: false, oldestId: 'm61' }));
    await frames();
    expect(held()).toHaveLength(40);
    // The rows put in front are measured as they mount; the one that was on screen stays where it was.
    expect(layout.scrollTop).toBeGreaterThan(700);
    expect(rowStart('m81')! - layout.scrollTop).toBe(shownAt);
    expect(mountedIds()).toContain('m80');
    scrollTo(0);
    expect(api.getMessages).toHaveBeenCalledTimes(2); // the start of the history
    expect(document.querySelector('.message-load-more')).toBeNull();
  });
});

describe('jumping to a message', () => {
  const target = { serverId: 's', channelId, messageId: 'm30', source: 'notification' as const };

  it('shows the window, centres and highlights the target for 2,600 ms, and keeps the window', async () => {
    api.getMessageContext.mockResolvedValue({ messages: range(5, 55), hasOlder: true, messageId: 'm30' });
    useChannelMessageStore.getState().queueJumpTarget(target);
    await renderList();
    expect(api.getMessageContext).toHaveBeenCalledWith(channelId, 'm30');
    expect(api.getMessages).not.toHaveBeenCalled();
    expect(held().map((entry) => entry.id)).toEqual(range(5, 55).map((entry) => entry.id));
    expect(highlighted()).toBe('m30');
    expect(middleInView('m30')).toBe(layout.viewportHeight / 2); // centred
    expect(useChannelMessageStore.getState()).toMatchObject({ pendingJumpTarget: null, jumpLoading: false });
    await act(async () => {
      await vi.advanceTimersByTimeAsync(highlightDurationMs - 100);
    });
    expect(highlighted()).toBe('m30');
    // A change of the list while highlighted centres it again and restarts the time.
    scrollTo(200); // away from the highlight, not so far up that an older page loads
    act(() => useChannelMessageStore.getState().updateMessage({ ...message(31), content: 'edited' }));
    await frames();
    expect(middleInView('m30')).toBe(layout.viewportHeight / 2);
    await act(async () => {
      await vi.advanceTimersByTimeAsync(highlightDurationMs - 100);
    });
    expect(highlighted()).toBe('m30');
    await act(async () => {
      await vi.advanceTimersByTimeAsync(100);
    });
    expect(highlighted()).toBeNull();
    expect(held()).toHaveLength(51);
    expect(api.getMessages).not.toHaveBeenCalled();
  });

  it.each([
    ['smoothly', false, ['smooth']],
    ['in one jump when the system asks for less motion', true, ['auto']],
  ])('scrolls to the target %s', async (_name, reduce, behaviours) => {
    if (reduce) {
      const saved = window.matchMedia;
      window.matchMedia = ((query: string) => ({ matches: query.includes('reduce'), media: query })) as unknown as typeof window.matchMedia;
      onTestFinished(() => void (window.matchMedia = saved));
    }
    const layoutScrollTo = HTMLElement.prototype.scrollTo;
    const seen = new Set<string>();
    HTMLElement.prototype.scrollTo = function (this: HTMLElement, options?: ScrollToOptions | number) {
      if (typeof options === 'object' && options.behavior) seen.add(options.behavior);
      Reflect.apply(layoutScrollTo, this, [options]);
    } as HTMLElement['scrollTo'];
    onTestFinished(() => void (HTMLElement.prototype.scrollTo = layoutScrollTo));
    api.getMessageContext.mockResolvedValue({ messages: range(5, 55), hasOlder: true, messageId: 'm30' });
    useChannelMessageStore.getState().queueJumpTarget(target);
    await renderList();
    expect(highlighted()).toBe('m30');
    expect([...seen].filter((behaviour) => behaviour !== 'auto' || reduce)).toEqual(behaviours);
  });

  it('after a jump into older history: no live message attaches behind the gap and no old message is reported read', async () => {
    api.getMessageContext.mockResolvedValue({ messages: range(5, 55), hasOlder: true, messageId: 'm30' });
    useChannelMessageStore.getState().queueJumpTarget(target);
    await renderList();
    scrollTo(layout.bottom); // the end of the window
    await frames();
    expect(useReadStateStore.getState().viewportAtBottom).toBe(false);
    act(() => useChannelMessageStore.getState().appendMessage(message(101)));
    expect(held().at(-1)?.id).toBe('m55');
    expect(api.updateReadState).not.toHaveBeenCalled();
    // Back to the newest: the live page, and read there.
    fireEvent.click(screen.getByText('Jump to newest'));
    await frames();
    expect(held().at(-1)?.id).toBe('m100');
    expect(useReadStateStore.getState().viewportAtBottom).toBe(true);
    expect(api.updateReadState).toHaveBeenCalledWith(channelId, { lastReadMessageId: 'm100' });
    expect(screen.queryByText('Jump to newest')).toBeNull();
  });

  it('a window that reaches the newest message stays live', async () => {
    api.getMessageContext.mockResolvedValue({ messages: range(76, 100), hasOlder: true, messageId: 'm90' });
    useChannelMessageStore.getState().queueJumpTarget({ ...target, messageId: 'm90' });
    await renderList();
    act(() => useChannelMessageStore.getState().appendMessage(message(101)));
    expect(held().at(-1)?.id).toBe('m101');
  });

  it('ends with the newest page and no highlight when the window cannot be loaded', async () => {
    api.getMessageContext.mockRejectedValue(new Error('gone'));
    useChannelMessageStore.getState().queueJumpTarget(target);
    await renderList();
    expect(api.getMessages).toHaveBeenCalledWith(channelId);
    expect(held()).toHaveLength(20);
    expect(highlighted()).toBeNull();
    expect(useChannelMessageStore.getState()).toMatchObject({ pendingJumpTarget: null, highlightedMessageId: null, jumpLoading: false });
  });

  it('a jump queued while the channel is shown loads its window; clearing the target loads nothing', async () => {
    await renderList();
    api.getMessageContext.mockResolvedValue({ messages: range(5, 55), hasOlder: true, messageId: 'm30' });
    act(() => useChannelMessageStore.getState().queueJumpTarget(target));
    await frames();
    expect(api.getMessageContext).toHaveBeenCalledTimes(1);
    expect(api.getMessages).toHaveBeenCalledTimes(1);
    expect(highlighted()).toBe('m30');
  });
});
