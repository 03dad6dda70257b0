import { describe, expect, it } from 'vitest';
import { placePicker } from './pickerPlacement';

const picker = { width: 340, height: 300 };
const window = { width: 900, height: 600 };

describe('placePicker', () => {
  it.each([
    ['under the anchor when it fits', { left: 100, top: 100, bottom: 120 }, { left: 100, top: 126 }],
    ['above the anchor of the newest row', { left: 100, top: 540, bottom: 560 }, { left: 100, top: 234 }],
    ['inside the window when neither side fits', { left: 100, top: 280, bottom: 300 }, { left: 100, top: 292 }],
    ['pulled in from the right edge', { left: 800, top: 100, bottom: 120 }, { left: 552, top: 126 }],
    ['pulled in from the left edge', { left: -40, top: 100, bottom: 120 }, { left: 8, top: 126 }],
  ])('%s', (_, anchor, expected) => {
    expect(placePicker(anchor, picker, window)).toEqual(expected);
  });

  it('a picker taller than the window starts at its top margin', () => {
    expect(placePicker({ left: 0, top: 300, bottom: 320 }, { width: 340, height: 700 }, window).top).toBe(8);
  });
});
