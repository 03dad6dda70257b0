// @vitest-environment node
// The real RNNoise module: its refusals, and that it takes noise out of a
// generated tone-plus-noise signal.
import { beforeAll, describe, expect, it } from 'vitest';
import { NoiseModel } from './noiseModel';
import { scaleFromPcm, scaleToPcm } from './frameHandler';

// The package's start-up check wants a window or a worker.
(globalThis as { window?: unknown }).window ??= globalThis;

let model: NoiseModel;
beforeAll(async () => {
  model = await NoiseModel.load();
});

/** A seeded generator, so the signal is the same on every run. */
function random(seed: number): () => number {
  let state = seed;
  return () => {
    state = (state * 1664525 + 1013904223) >>> 0;
    return state / 2 ** 32;
  };
}

function rms(samples: Float32Array): number {
  let sum = 0;
  for (const x of samples) sum += x * x;
  return Math.sqrt(sum / samples.length);
}

const decibels = (ratio: number) => 20 * Math.log10(ratio);

describe('NoiseModel', () => {
  it('works in frames of 480 samples and refuses another length and a destroyed state, with their texts', () => {
    expect(model.frameSize).toBe(480);
    const state = model.createDenoiseState();
    expect(() => state.processFrame(new Float32Array(479))).toThrow('Expected frame size 480, but got 479');
    state.destroy();
    expect(() => state.processFrame(new Float32Array(480))).toThrow('This denoise state has already been destroyed.');
  });

  it('gives every load its own module', async () => {
    const other = await NoiseModel.load();
    expect(other.rnnoiseModule).not.toBe(model.rnnoiseModule);
  });

  it('takes at least 10 dB of noise out of a tone in white noise at -30 dBFS', () => {
    const state = model.createDenoiseState();
    const next = random(7);
    const seconds = 3;
    const frames = (48000 * seconds) / 480;
    const noiseLevel = 10 ** (-30 / 20) * Math.sqrt(3); // uniform noise with -30 dBFS rms
    const input = new Float32Array(frames * 480);
    // Two seconds of noise alone, then a tone joins in.
    for (let i = 0; i < input.length; i += 1) {
      const tone = i >= 96000 ? 0.1 * Math.sin((2 * Math.PI * 440 * i) / 48000) : 0;
      input[i] = tone + (next() * 2 - 1) * noiseLevel;
    }
    const output = new Float32Array(input.length);
    for (let frame = 0; frame < frames; frame += 1) {
      const samples = input.slice(frame * 480, (frame + 1) * 480);
      scaleToPcm(samples);
      state.processFrame(samples);
      scaleFromPcm(samples);
      output.set(samples, frame * 480);
    }
    state.destroy();
    // After half a second of warm-up, over the noise alone.
    const noiseIn = rms(input.subarray(24000, 96000));
    const noiseOut = rms(output.subarray(24000, 96000));
    expect(decibels(noiseIn)).toBeCloseTo(-30, 0);
    expect(decibels(noiseIn / noiseOut)).toBeGreaterThanOrEqual(10);
  });
});
