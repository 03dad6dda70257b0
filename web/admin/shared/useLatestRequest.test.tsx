import { renderHook } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { createRequestGuard, useLatestRequest } from './useLatestRequest';

describe('request guard', () => {
  it('keeps only the newest ticket, and none after invalidate', () => {
    const guard = createRequestGuard();
    const first = guard.begin();
    const second = guard.begin();
    expect(guard.isLatest(first)).toBe(false);
    expect(guard.isLatest(second)).toBe(true);
    guard.invalidate();
    expect(guard.isLatest(second)).toBe(false);
  });

  it('stays the same across renders and goes stale on unmount', () => {
    const { result, rerender, unmount } = renderHook(() => useLatestRequest());
    const guard = result.current;
    const ticket = guard.begin();
    rerender();
    expect(result.current).toBe(guard);
    expect(guard.isLatest(ticket)).toBe(true);
    unmount();
    expect(guard.isLatest(ticket)).toBe(false);
  });
});
