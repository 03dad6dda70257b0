import { describe, expect, it } from 'vitest';
import { clampBetween, placeMemberPopout } from './popoutPlacement';

const card = { width: 340, height: 440 };
const desktop = { width: 1280, height: 800 };
const anchor = (left: number, top: number, width = 200) => ({ left, top, right: left + width });

describe('member popout placement', () => {
  it.each([
    // name, anchor, card, viewport, expected
    ['beside a member on the left: right of it, 24 px above its top', anchor(20, 300), card, desktop, { top: 276, left: 238 }],
    // The right spot needs right + 18 + 340 + 16 <= 1280, i.e. right <= 906.
    ['the right spot just fits', anchor(706, 300), card, desktop, { top: 276, left: 924 }],
    ['one pixel too far right: flipped to the left side', anchor(707, 300), card, desktop, { top: 276, left: 349 }],
    ['a members-panel row at the right edge', anchor(1000, 300, 264), card, desktop, { top: 276, left: 642 }],
    ['flipped left but pushed back inside the window', anchor(100, 300, 1100), card, desktop, { top: 276, left: 16 }],
    ['an anchor at top 10', anchor(20, 10), card, desktop, { top: 16, left: 238 }],
    ['an anchor near the bottom', anchor(20, 760), card, desktop, { top: 344, left: 238 }],
    ['the smallest window, member at the right', anchor(680, 200, 204), card, { width: 900, height: 600 }, { top: 144, left: 322 }],
    ['the smallest window, near its bottom', anchor(20, 590), card, { width: 900, height: 600 }, { top: 144, left: 238 }],
    ['a window smaller than the card and its margins', anchor(40, 100, 60), card, { width: 300, height: 400 }, { top: 16, left: 16 }],
    ['a measured, shorter card', anchor(20, 700), { width: 340, height: 300 }, desktop, { top: 484, left: 238 }],
  ])('%s', (_name, at, size, viewport, expected) => {
    expect(placeMemberPopout(at, size, viewport)).toEqual(expected);
  });

  it.each([
    [5, 0, 10, 5],
    [-3, 0, 10, 0],
    [42, 0, 10, 10],
    // Crossed bounds: the lower one wins.
    [5, 16, 4, 16],
    [30, 16, 4, 16],
  ])('clampBetween(%i, %i, %i) is %i', (value, low, high, expected) => {
    expect(clampBetween(value, low, high)).toBe(expected);
  });
});
