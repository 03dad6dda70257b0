import { describe, expect, it } from 'vitest';
import { homeBadgeText, homeBadgeTotal, serverHasUnread } from './homeBadge';

describe('home badge', () => {
  it.each([
    [{}, 0, null],
    [{ a: 0, b: 0 }, 0, null],
    [{ a: 3, b: -2 }, 0, '3'],
    [{ a: -5 }, 2, '2'],
    [{ a: 90 }, 9, '99'],
    [{ a: 90 }, 10, '99+'],
    [{ a: 60, b: 40 }, 0, '99+'],
    [{ a: Number.NaN }, Number.NaN, null],
  ] as Array<[Record<string, number>, number, string | null]>)('counts %j with %d notifications show %j', (counts, unread, text) => {
    expect(homeBadgeText(homeBadgeTotal(counts, unread))).toBe(text);
  });

  it('marks a server whose channels hold unread messages', () => {
    expect(serverHasUnread(['a', 'b'], { b: 1 })).toBe(true);
    expect(serverHasUnread(['a', 'b'], { a: 0, c: 4 })).toBe(false);
    expect(serverHasUnread([], { a: 3 })).toBe(false);
  });
});
