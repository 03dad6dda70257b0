import { describe, expect, it } from 'vitest';
import { hostileColours } from '../test/hostileColours';
import { safeColour } from './colour';

describe('safeColour', () => {
  it.each([
    ['#A0b1C2', '#A0b1C2'],
    ['#fff', '#ffffff'],
    ['#0aF', '#00aaFF'],
    [null, null],
    [undefined, null],
  ])('%s gives %s', (value, expected) => {
    expect(safeColour(value)).toBe(expected);
  });

  it.each(hostileColours)('refuses %j', (value) => {
    expect(safeColour(value)).toBeNull();
  });
});
