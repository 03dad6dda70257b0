import { describe, expect, it } from 'vitest';
import { homeBadgeText, homeBadgeTotal } from './homeBadge';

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
});
