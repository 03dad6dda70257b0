import { describe, expect, it } from 'vitest';
import { startsVp8Keyframe } from './vp8.js';

describe('startsVp8Keyframe', () => {
  it.each([
    ['a key frame start without extensions', [0x10, 0x00], true],
    ['an inter frame start', [0x10, 0x01], false],
    ['a key frame continuation (no start bit)', [0x00, 0x00], false],
    ['a later partition', [0x11, 0x00], false],
    ['a key frame start with a 15-bit picture id, TL0PICIDX and TID', [0x90, 0xe0, 0x81, 0x23, 0x05, 0x40, 0x9c], true],
    ['an inter frame with a 7-bit picture id', [0x90, 0x80, 0x12, 0x01], false],
    ['a descriptor cut short', [0x90, 0x80], false],
    ['an empty payload', [], false],
  ])('%s', (_name, bytes, expected) => {
    expect(startsVp8Keyframe(Uint8Array.from(bytes))).toBe(expected);
  });
});
