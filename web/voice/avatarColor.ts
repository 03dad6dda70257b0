// A fixed background colour per user id for avatar tiles without a picture.
const palette = ['#4b8eff', '#5a78c9', '#3f567a', '#6f88c9', '#44629d', '#516ca8'] as const;

/**
 * Only the shifted term wraps to 32 bits; the running value itself stays exact
 * (below 2^37 for an id of 36 characters, well inside a double's integers), so
 * ids keep the colours they have always had.
 */
export function avatarColorFor(id: string): string {
  let h = 0;
  for (let index = 0; index < id.length; index += 1) {
    const shifted = (h | 0) << 5;
    h = id.charCodeAt(index) + shifted - h;
  }
  return palette[Math.abs(h) % palette.length]!;
}
