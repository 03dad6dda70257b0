// The noise suppressor's Web Audio graph: microphone → worklet → a stream to
// publish, with RNNoise answering the worklet's frames on the page's main
// thread. One graph at a time. Loaded lazily with the RNNoise module it owns.
import { createFrameHandler, type FrameTimer } from './frameHandler';
import { NoiseModel, type DenoiseState } from './noiseModel';

export const noiseWorkletUrl = '/rnnoise-worklet.js';
export const noiseProcessorName = 'rnnoise-processor';
/** How long a suspended context may take to start before the raw stream is sent instead. */
export const resumeWaitMs = 500;

interface Graph {
  context: AudioContext | null;
  source: MediaStreamAudioSourceNode | null;
  node: AudioWorkletNode | null;
  destination: MediaStreamAudioDestinationNode | null;
  model: NoiseModel | null;
  state: DenoiseState | null;
}

const idle = (): Graph => ({ context: null, source: null, node: null, destination: null, model: null, state: null });
let graph: Graph = idle();

/** Where the frame handler reports each frame's processing time; the benchmarks set it. */
let frameTimer: FrameTimer | undefined;
export function setFrameTimer(timer: FrameTimer | undefined): void {
  frameTimer = timer;
}

let blockedByAutoplay = false;
/** The last set-up fell back because its context would not start without a user gesture. */
export function lastSetUpWaitsForGesture(): boolean {
  return blockedByAutoplay;
}

/** The graph's audio context, for a look at its state; null when idle. */
export function currentNoiseContext(): AudioContext | null {
  return graph.context;
}

class ContextNotRunning extends Error {
  constructor(state: AudioContextState) {
    super(`the audio context is ${state}, not running`);
  }
}

/** Tears the graph down; safe to call at any time. */
export function disposeGraph(): void {
  const { context, source, node, destination, state } = graph;
  graph = idle();
  const quietly = (step: () => void) => {
    try {
      step();
    } catch {
      // the piece is gone already
    }
  };
  if (state) quietly(() => state.destroy());
  if (node) {
    quietly(() => (node.port.onmessage = null));
    quietly(() => node.port.close());
  }
  if (source) quietly(() => source.disconnect());
  if (node) quietly(() => node.disconnect());
  if (destination) quietly(() => destination.disconnect());
  if (context) quietly(() => void context.close().catch(() => undefined));
}

/**
 * The denoised stream of the given one, or the given stream itself when the
 * set-up fails or the audio context will not run (a context that stays
 * suspended, as after a reload without a user gesture, would send silence).
 */
export async function buildNoiseSuppressedStream(stream: MediaStream): Promise<MediaStream> {
  disposeGraph();
  blockedByAutoplay = false;
  const built = idle();
  graph = built;
  const current = () => graph === built;
  try {
    built.model = await NoiseModel.load();
    if (!current()) throw new Error('superseded');
    built.state = built.model.createDenoiseState();
    built.context = new AudioContext({ sampleRate: 48000, latencyHint: 'interactive' });
    await built.context.audioWorklet.addModule(noiseWorkletUrl);
    if (!current()) throw new Error('superseded');
    // A context made without a user gesture stays suspended, and its resume waits for one.
    if (built.context.state !== 'running') {
      const resumed = built.context.resume().catch(() => undefined);
      await Promise.race([resumed, new Promise((done) => setTimeout(done, resumeWaitMs))]);
      if (!current()) throw new Error('superseded');
      const state = built.context.state as AudioContextState;
      if (state !== 'running') throw new ContextNotRunning(state);
    }
    built.source = built.context.createMediaStreamSource(stream);
    built.node = new AudioWorkletNode(built.context, noiseProcessorName, { numberOfInputs: 1, numberOfOutputs: 1, outputChannelCount: [1] });
    built.destination = built.context.createMediaStreamDestination();
    const port = built.node.port;
    port.onmessage = createFrameHandler(() => (current() ? built.state : null), port, (ms, id) => frameTimer?.(ms, id));
    built.source.connect(built.node);
    built.node.connect(built.destination);
    port.postMessage({ type: 'toggle', enabled: true });
    return built.destination.stream;
  } catch (error) {
    blockedByAutoplay = error instanceof ContextNotRunning;
    if (current()) {
      console.warn('[RNNoise] AudioWorklet başlatılamadı, bypass:', error);
      disposeGraph();
    } else {
      // A newer set-up or a tear-down replaced this one: release only what this one made.
      const newer = graph;
      graph = built;
      disposeGraph();
      graph = newer;
    }
    return stream;
  }
}
