// The worklet file run in Node's vm, with a stand-in for the audio thread's
// processor base class and its port: the unit tests drive it quantum by
// quantum, and the benchmark replays measured answer times through it.
// Input samples are numbered from 1; an answer to frame `id` carries the same
// numbers negated, so what was played tells a denoised sample from a raw one.
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { createContext, runInContext } from 'node:vm';

const workletSource = readFileSync(fileURLToPath(new URL('../../../assets/public/rnnoise-worklet.js', import.meta.url)), 'utf8');
export const frameSize = 480;
export const quantum = 128;

interface Posted {
  type: string;
  id: number;
  buffer: ArrayBuffer;
}

class WorkletPort {
  readonly posted: Posted[] = [];
  onmessage: ((event: { data: unknown }) => void) | null = null;
  postMessage(message: Posted, transfer: ArrayBuffer[] = []): void {
    // A transferred buffer leaves the sender, as in the engine.
    const moved = transfer.includes(message.buffer) ? structuredClone(message.buffer, { transfer: [message.buffer] }) : message.buffer;
    this.posted.push({ ...message, buffer: moved });
  }
  deliver(data: unknown): void {
    this.onmessage?.({ data });
  }
}

interface LoadedWorklet {
  port: WorkletPort;
  /** Feeds `samples` more samples in quanta (a shorter last one); gives what was played. */
  run(samples: number): number[];
  /** Answers frame `id` as RNNoise would, with its samples negated. */
  answer(id: number): void;
}

export function loadWorklet(): LoadedWorklet {
  const registered = new Map<string, new () => { process(inputs: Float32Array[][], outputs: Float32Array[][]): boolean }>();
  const port = new WorkletPort();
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
  runInContext(workletSource, sandbox);
  const Processor = registered.get('rnnoise-processor');
  if (!Processor) throw new Error('the worklet registered no rnnoise-processor');
  const processor = new Processor();
  let next = 1;
  return {
    port,
    run(samples) {
      const played: number[] = [];
      for (let done = 0; done < samples; done += quantum) {
        const length = Math.min(quantum, samples - done);
        const input = Float32Array.from({ length }, () => next++);
        const output = new Float32Array(length);
        if (processor.process([[input]], [[output]]) !== true) throw new Error('the processor asked to stop');
        played.push(...output);
      }
      return played;
    },
    answer(id) {
      if (!port.posted.some((message) => message.id === id)) throw new Error(`frame ${id} was never sent`);
      const values = new Float32Array(frameSize);
      for (let i = 0; i < frameSize; i += 1) values[i] = -(id * frameSize + i + 1);
      port.deliver({ type: 'processed', id, buffer: values.buffer });
    },
  };
}

interface ReplayFigures {
  /** Runs of silence after the output first started: each one a click. */
  silentGaps: number;
  /** Frames that played unprocessed. */
  rawFrames: number;
  /** How far the output lagged the input, at the start and at the end (ms). */
  latencyStartMs: number;
  latencyEndMs: number;
}

/**
 * Replays answer delays (ms from a frame's completion to its answer reaching
 * the worklet, in frame order) through the worklet at 48 kHz.
 */
export function replayAnswerDelays(delays: number[]): ReplayFigures {
  const worklet = loadWorklet();
  const due: { id: number; at: number }[] = [];
  const quantumMs = (quantum / 48000) * 1000;
  let sent = 0;
  let started = false;
  let inGap = false;
  let silentGaps = 0;
  let rawFrames = 0;
  let latencyStartMs = NaN;
  let latencyEndMs = NaN;
  let inputCount = 0;
  const totalSamples = delays.length * frameSize;
  for (let t = 0; inputCount < totalSamples; t += quantumMs) {
    for (const answer of due.filter((entry) => entry.at <= t)) worklet.answer(answer.id);
    due.splice(0, due.length, ...due.filter((entry) => entry.at > t));
    const played = worklet.run(quantum);
    inputCount += quantum;
    for (; sent < worklet.port.posted.length; sent += 1) {
      const { id } = worklet.port.posted[sent]!;
      due.push({ id, at: t + quantumMs + (delays[id] ?? 0) });
    }
    for (const [i, value] of played.entries()) {
      if (value === 0) {
        if (started && !inGap) silentGaps += 1;
        inGap = true;
        continue;
      }
      inGap = false;
      const number = Math.abs(value);
      if (value > 0 && (number - 1) % frameSize === 0) rawFrames += 1;
      const lagMs = ((inputCount - quantum + i + 1 - number) / 48000) * 1000;
      if (!started) latencyStartMs = lagMs;
      started = true;
      latencyEndMs = lagMs;
    }
  }
  return { silentGaps, rawFrames, latencyStartMs, latencyEndMs };
}
