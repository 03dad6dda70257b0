// The test meter's level and bars.
import { describe, expect, it } from 'vitest';
import { isMeterBarLit, meterBarColor, meterBarCount, meterRingScale, micLevelFromBins } from './micLevel';

const bins = (mean: number) => new Uint8Array(128).fill(mean);
const litBars = (level: number) => Array.from({ length: meterBarCount }, (_, index) => index).filter((index) => isMeterBarLit(index, level));

describe('the meter maths', () => {
  it.each([
    [0, 0, 0, 0.25],
    [10, 25, 5, 0.25 + 25 / 150],
    [20, 50, 10, 0.25 + 50 / 150],
    [40, 100, 20, 0.25 + 100 / 150],
    [255, 100, 20, 0.25 + 100 / 150],
  ])('a mean byte of %i: level %f, %i bars lit, ring scale %f', (mean, level, lit, scale) => {
    expect(micLevelFromBins(bins(mean))).toBe(level);
    expect(litBars(level)).toHaveLength(lit);
    expect(meterRingScale(level)).toBeCloseTo(scale);
  });

  it('a level of 25 lights bars 0 to 4, not bar 5', () => {
    expect(litBars(25)).toEqual([0, 1, 2, 3, 4]);
  });

  it('colours the lit bars by band and the dark ones grey', () => {
    expect([0, 11, 12, 16, 17, 19].map((index) => meterBarColor(index, 100))).toEqual(['#4b8eff', '#4b8eff', '#8fb7ff', '#8fb7ff', '#d5e4ff', '#d5e4ff']);
    expect(meterBarColor(5, 25)).toBe('#3f4147');
  });

  it('reads no bins as silence', () => {
    expect(micLevelFromBins(new Uint8Array(0))).toBe(0);
  });
});
