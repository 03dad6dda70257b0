// @vitest-environment node
// The worklet file as it is served, run in Node's vm with a stand-in for the
// audio thread's processor base class and its port, and driven quantum by
// quantum as the engine would.
import { describe, expect, it } from 'vitest';
import { frameSize, loadWorklet as loadProcessor, quantum, replayAnswerDelays } from './testing/workletHarness';

/** What frame `id` sounded like: "denoised", "raw", "silent" or "mixed". */
function kindOf(played: number[], start: number): string {
  const samples = played.slice(start, start + frameSize);
  if (samples.every((x) => x === 0)) return 'silent';
  if (samples.every((x) => x < 0)) return 'denoised';
  if (samples.every((x) => x > 0)) return 'raw';
  return 'mixed';
}

describe('the noise worklet', () => {
  it('posts whole frames with their numbers and plays answers in frame order whatever order they come in', () => {
    const worklet = loadProcessor();
    expect(worklet.run(1024).every((x) => x === 0)).toBe(true); // 2.1 frames in, 2 sent, nothing due yet
    expect(worklet.port.posted.map(({ type, id, buffer }) => [type, id, buffer.byteLength])).toEqual([
      ['process', 0, frameSize * 4],
      ['process', 1, frameSize * 4],
    ]);
    expect(new Float32Array(worklet.port.posted[1]!.buffer)[0]).toBe(frameSize + 1);
    worklet.answer(1);
    worklet.answer(0);
    // Frame 0 is due once frame 2 is complete, at sample 1440.
    const played = worklet.run(frameSize * 4 - 1024);
    expect(played.slice(0, frameSize * 3 - 1024).every((x) => x === 0)).toBe(true);
    expect(played.slice(frameSize * 3 - 1024)).toEqual(Array.from({ length: frameSize }, (_, i) => -(i + 1)));
  });

  it('plays each frame two frames late: denoised when its answer came in time, else its raw copy, and drops the late answer', () => {
    const worklet = loadProcessor();
    expect(worklet.run(frameSize * 3).every((x) => x === 0)).toBe(true); // frames 0, 1, 2 queued, none answered
    worklet.answer(1);
    const played = worklet.run(frameSize * 2);
    expect(played.slice(0, frameSize)).toEqual(Array.from({ length: frameSize }, (_, i) => i + 1)); // frame 0, raw
    expect(kindOf(played, frameSize)).toBe('denoised'); // frame 1 came in time
    worklet.answer(0); // its turn has passed
    worklet.answer(2);
    worklet.answer(3);
    const later = worklet.run(frameSize * 2);
    expect(later.slice(0, frameSize)).toEqual(Array.from({ length: frameSize }, (_, i) => -(2 * frameSize + i + 1)));
    expect(kindOf(later, frameSize)).toBe('denoised');
  });

  it.each`
    case                              | delays                                                       | raw
    ${'steady 1 ms answers'}          | ${() => Array(1000).fill(1)}                                  | ${0}
    ${'every 50th answer 15 ms late'} | ${() => Array.from({ length: 1000 }, (_, i) => (i % 50 === 7 ? 15 : 1))} | ${0}
    ${'a 100 ms block of the page'}   | ${() => Array.from({ length: 1000 }, (_, i) => (i >= 500 && i < 510 ? 100 - (i - 500) * 10 : 1))} | ${11}
  `('$case: no silence after the start and no growing delay', ({ delays, raw }) => {
    const figures = replayAnswerDelays((delays as () => number[])());
    expect(figures.silentGaps).toBe(0);
    expect(figures.rawFrames).toBe(raw);
    expect(figures.latencyEndMs).toBe(figures.latencyStartMs);
  });

  it('lets frames pass unprocessed while six are out, and sends again once answers come', () => {
    const worklet = loadProcessor();
    worklet.run(frameSize * 8);
    expect(worklet.port.posted.map(({ id }) => id)).toEqual([0, 1, 2, 3, 4, 5]);
    worklet.answer(0);
    worklet.run(frameSize);
    expect(worklet.port.posted.map(({ id }) => id)).toEqual([0, 1, 2, 3, 4, 5, 8]);
  });

  it('passes the microphone through unprocessed after a toggle off, and processes again after a toggle on', () => {
    const worklet = loadProcessor();
    worklet.port.deliver({ type: 'toggle', enabled: false });
    const played = worklet.run(frameSize * 4);
    expect(worklet.port.posted).toEqual([]);
    expect(played.slice(frameSize * 3, frameSize * 3 + 3)).toEqual([1, 2, 3]);
    worklet.port.deliver({ type: 'toggle', enabled: true });
    worklet.run(frameSize);
    expect(worklet.port.posted.map(({ id }) => id)).toEqual([4]);
  });

  it('ignores answers without a number and strangers, and keeps running without an input', () => {
    const worklet = loadProcessor();
    worklet.run(frameSize);
    worklet.port.deliver({ type: 'processed', buffer: new ArrayBuffer(frameSize * 4) });
    worklet.port.deliver(null);
    worklet.port.deliver({ type: 'something' });
    expect(() => worklet.run(quantum)).not.toThrow();
  });
});
