// The microphone test meter's maths: the level from the analyser's bins, and
// how the bars and the ring show it.

export const meterFftSize = 256;
export const meterBarCount = 20;

/** The mean of the byte bins times 2.5, capped at 100; 0 for no bins. */
export function micLevelFromBins(bins: ArrayLike<number>): number {
  if (bins.length === 0) return 0;
  let sum = 0;
  for (let index = 0; index < bins.length; index += 1) sum += bins[index]!;
  return Math.min(100, (sum / bins.length) * 2.5);
}

export function isMeterBarLit(index: number, level: number): boolean {
  return level > 5 * index;
}

const unlitBarColor = '#3f4147';

export function meterBarColor(index: number, level: number): string {
  if (!isMeterBarLit(index, level)) return unlitBarColor;
  if (index < 12) return '#4b8eff';
  if (index <= 16) return '#8fb7ff';
  return '#d5e4ff';
}

export function meterRingScale(level: number): number {
  return Math.max(0.25, 0.25 + level / 150);
}
