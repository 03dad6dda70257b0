// @vitest-environment node
// The worklet file as it is served, run in Node's vm with a stand-in for the
// audio thread's processor base class and its port, and driven quantum by
// quantum as the engine would.
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { createContext, runInContext } from 'node:vm';
import { describe, expect, it } from 'vitest';

const source = readFileSync(fileURLToPath(new URL('../../assets/public/rnnoise-worklet.js', import.meta.url)), 'utf8');
const frameSize = 480;
const quantum = 128;

interface Posted {
  type: string;
  id: number;
  buffer: ArrayBuffer;
}

class Port {
  readonly posted: Posted[] = [];
  onmessage: ((event: { data: unknown }) => void) | null = null;
  postMessage(message: Posted, transfer: ArrayBuffer[] = []): void {
    // A transferred buffer leaves the sender: copy it and empty the original, as the engine does.
    const moved = transfer.includes(message.buffer) ? structuredClone(message.buffer, { transfer: [message.buffer] }) : message.buffer;
    this.posted.push({ ...message, buffer: moved });
  }
  deliver(data: unknown): void {
    this.onmessage?.({ data });
  }
}

/** A processor of the worklet file; `run` feeds it samples (numbered from 1) and gives what it played. */
function loadProcessor() {
  const registered = new Map<string, new () => { process(inputs: Float32Array[][], outputs: Float32Array[][]): boolean }>();
  const port = new Port();
  class AudioWorkletProcessor {
    readonly port = port;
  }
  const sandbox = createContext({
    AudioWorkletProcessor,
    Float32Array,
    Map,
    Math,
    Boolean,
    registerProcessor: (name: string, processor: new () => never) => registered.set(name, processor),
  });
  runInContext(source, sandbox);
  const Processor = registered.get('rnnoise-processor');
  if (!Processor) throw new Error('the worklet registered no rnnoise-processor');
  const processor = new Processor();
  let next = 1;
  return {
    port,
    /** Runs quanta until `samples` more samples went in; gives the played samples. */
    run(samples: number): number[] {
      const played: number[] = [];
      for (let done = 0; done < samples; done += quantum) {
        // Whole quanta as the engine gives them; a shorter last one lets a test stop between frames.
        const length = Math.min(quantum, samples - done);
        const input = Float32Array.from({ length }, () => next++);
        const output = new Float32Array(length);
        expect(processor.process([[input]], [[output]])).toBe(true);
        played.push(...output);
      }
      return played;
    },
    /** Answers frame `id` with its samples negated, so a denoised sample is told from a raw one. */
    answer(id: number): void {
      const frame = port.posted.find((message) => message.id === id);
      if (!frame) throw new Error(`frame ${id} was never sent`);
      const values = new Float32Array(frameSize);
      for (let i = 0; i < frameSize; i += 1) values[i] = -(id * frameSize + i + 1);
      port.deliver({ type: 'processed', id, buffer: values.buffer });
    },
  };
}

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
    const played = worklet.run(1024);
    expect(played.slice(0, frameSize * 2)).toEqual(Array.from({ length: frameSize * 2 }, (_, i) => -(i + 1)));
  });

  it('is silent while the frame due is out, until two newer frames are queued; then its raw copy plays and its late answer is dropped', () => {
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
    const played = worklet.run(frameSize * 3);
    expect(worklet.port.posted).toEqual([]);
    // Ready at once, so each frame plays as soon as it is complete.
    expect(played.slice(frameSize, frameSize + 3)).toEqual([1, 2, 3]);
    worklet.port.deliver({ type: 'toggle', enabled: true });
    worklet.run(frameSize);
    expect(worklet.port.posted.map(({ id }) => id)).toEqual([3]);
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
