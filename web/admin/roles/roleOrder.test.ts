import { describe, expect, it } from 'vitest';
import { arraysEqual, clampNumber, moveRole } from './roleOrder';

const list = ['A', 'B', 'C', 'D'].map((id) => ({ id }));
const ids = (roles: Array<{ id: string }>) => roles.map((role) => role.id).join('');

describe('moveRole', () => {
  it.each([
    ['A', 3, 'BCAD'],
    ['D', 0, 'DABC'],
    ['B', 1, 'ABCD'],
    ['B', 2, 'ABCD'],
    ['A', 4, 'BCDA'],
    ['C', 0, 'CABD'],
    ['A', 0, 'ABCD'],
    ['D', 4, 'ABCD'],
    // Out-of-range slots land at the ends.
    ['B', 99, 'ACDB'],
    ['C', -5, 'CABD'],
    // An unknown role changes nothing.
    ['X', 1, 'ABCD'],
  ] as const)('%s to slot %i gives %s', (id, slot, expected) => {
    const moved = moveRole(list, id, slot);
    expect(ids(moved)).toBe(expected);
    expect(moved).not.toBe(list);
  });

  it('leaves the input list alone', () => {
    moveRole(list, 'A', 3);
    expect(ids(list)).toBe('ABCD');
  });
});

describe('arraysEqual and clampNumber', () => {
  it.each([
    [[1, 2], [1, 2], true],
    [[1, 2], [2, 1], false],
    [[1], [1, 1], false],
    [[], [], true],
  ])('%j = %j → %s', (a, b, expected) => expect(arraysEqual(a, b)).toBe(expected));

  it.each([
    [5, 0, 3, 3],
    [-1, 0, 3, 0],
    [2, 0, 3, 2],
  ])('clamp %i to %i..%i → %i', (value, low, high, expected) => expect(clampNumber(value, low, high)).toBe(expected));
});
