import { act, renderHook } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { LinkPreview } from '../../core/records';

const resolve = vi.hoisted(() => vi.fn<(url: string, signal?: AbortSignal) => Promise<LinkPreview>>());
vi.mock('../../core/api', async (importOriginal) => ({
  ...(await importOriginal<typeof import('../../core/api')>()),
  linkPreviewApi: { resolve },
}));
const { useLinkPreview } = await import('./useLinkPreview');

const previewOf = (url: string): LinkPreview => ({ url, siteName: 'site', title: `title of ${url}`, description: null, imageUrl: null });

function deferred() {
  let settle!: (value: LinkPreview) => void;
  let fail!: (error: unknown) => void;
  const promise = new Promise<LinkPreview>((resolvePromise, rejectPromise) => {
    settle = resolvePromise;
    fail = rejectPromise;
  });
  return { promise, settle, fail };
}

const settleTimers = async (ms = 350) => {
  await act(async () => {
    await vi.advanceTimersByTimeAsync(ms);
  });
};

describe('useLinkPreview', () => {
  beforeEach(() => {
    vi.useFakeTimers();
    resolve.mockReset();
    resolve.mockImplementation(async (url) => previewOf(url));
  });
  afterEach(() => vi.useRealTimers());

  it('resolves the first link once it has settled, not while it is typed', async () => {
    const { result, rerender } = renderHook(({ text }) => useLinkPreview(text), { initialProps: { text: 'see https://a.test/x' } });
    expect(result.current.url).toBe('https://a.test/x');
    await settleTimers(200);
    rerender({ text: 'see https://a.test/xy, and https://b.test' });
    await settleTimers(200);
    expect(resolve).not.toHaveBeenCalled();
    await settleTimers(150);
    expect(resolve).toHaveBeenCalledTimes(1);
    expect(resolve.mock.calls[0]![0]).toBe('https://a.test/xy');
    expect(result.current).toMatchObject({ loading: false, preview: previewOf('https://a.test/xy'), isSuppressed: false });
  });

  it('aborts the older request when the link changes and ignores its late answer', async () => {
    const first = deferred();
    resolve.mockImplementationOnce((_url, signal) => {
      signal?.addEventListener('abort', () => first.fail(new Error('aborted')));
      return first.promise;
    });
    const { result, rerender } = renderHook(({ text }) => useLinkPreview(text), { initialProps: { text: 'https://old.test' } });
    await settleTimers();
    expect(result.current.loading).toBe(true);
    const firstSignal = resolve.mock.calls[0]![1]!;
    rerender({ text: 'https://new.test' });
    expect(firstSignal.aborted).toBe(true);
    expect(result.current).toMatchObject({ loading: false, preview: null });
    first.settle(previewOf('https://old.test'));
    await settleTimers();
    expect(result.current.preview).toEqual(previewOf('https://new.test'));
  });

  it('gives no preview for a failed resolve', async () => {
    resolve.mockRejectedValueOnce(new Error('nope'));
    const { result } = renderHook(() => useLinkPreview('https://a.test'));
    await settleTimers();
    expect(result.current).toMatchObject({ loading: false, preview: null, url: 'https://a.test' });
  });

  it('keeps a dismissed link suppressed until the text holds no link', async () => {
    const { result, rerender } = renderHook(({ text }) => useLinkPreview(text), { initialProps: { text: 'https://a.test' } });
    await settleTimers();
    act(() => result.current.dismissPreview());
    expect(result.current).toMatchObject({ preview: null, isSuppressed: true });

    rerender({ text: 'https://a.test more words' });
    await settleTimers();
    expect(result.current.isSuppressed).toBe(true);
    expect(resolve).toHaveBeenCalledTimes(1);

    rerender({ text: 'https://b.test' });
    await settleTimers();
    expect(result.current).toMatchObject({ isSuppressed: false, preview: previewOf('https://b.test') });

    rerender({ text: 'https://a.test' });
    await settleTimers();
    expect(result.current.isSuppressed).toBe(true);

    rerender({ text: 'no link now' });
    rerender({ text: 'https://a.test' });
    await settleTimers();
    expect(result.current).toMatchObject({ isSuppressed: false, preview: previewOf('https://a.test') });
  });

  it('does nothing while disabled', async () => {
    const { result } = renderHook(() => useLinkPreview('/roll https://a.test', { disabled: true }));
    await settleTimers();
    expect(resolve).not.toHaveBeenCalled();
    expect(result.current).toMatchObject({ preview: null, loading: false });
  });
});
