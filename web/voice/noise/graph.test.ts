// The suppressor's graph over a fake Web Audio and a fake RNNoise: what it
// connects, what the frame handler does to a frame, the fall-backs to the raw
// stream (worklet missing, a context that will not run) and the tear-down.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { useSettingsStore } from '../../core/settings/settingsStore';
import { createNoiseSuppressedStream, disposeNoiseSuppressor } from '../noiseSuppressor';
import { createFrameHandler, type FramePort } from './frameHandler';
import { currentNoiseContext } from './graph';
import { NoiseModel } from './noiseModel';

vi.mock('./noiseModel', () => ({ NoiseModel: { load: vi.fn() } }));

const events: string[] = [];
let denoised: Float32Array[];
let destroyed: number;

class FakePort {
  readonly posted: unknown[] = [];
  onmessage: ((event: { data: unknown }) => void) | null = null;
  postMessage(message: unknown): void {
    this.posted.push(message);
  }
  close(): void {
    events.push('port closed');
  }
}

class FakeNode {
  constructor(readonly name: string) {}
  connect(target: FakeNode): void {
    events.push(`${this.name} → ${target.name}`);
  }
  disconnect(): void {
    events.push(`${this.name} disconnected`);
  }
}

class FakeWorkletNode extends FakeNode {
  static last: FakeWorkletNode | null = null;
  readonly port = new FakePort();
  constructor(_context: unknown, readonly processor: string, readonly options: unknown) {
    super('worklet');
    FakeWorkletNode.last = this;
  }
}

const outputStream = { id: 'denoised' } as unknown as MediaStream;
const rawStream = { id: 'raw' } as unknown as MediaStream;

class FakeAudioContext {
  static made: FakeAudioContext[] = [];
  static startState: AudioContextState = 'running';
  static resumeStarts = true;
  static addModuleError: Error | null = null;
  state: AudioContextState = FakeAudioContext.startState;
  readonly modules: string[] = [];
  readonly audioWorklet = {
    addModule: async (url: string) => {
      this.modules.push(url);
      if (FakeAudioContext.addModuleError) throw FakeAudioContext.addModuleError;
    },
  };
  constructor(readonly options: unknown) {
    FakeAudioContext.made.push(this);
  }
  resume(): Promise<void> {
    events.push('resume');
    if (!FakeAudioContext.resumeStarts) return new Promise(() => undefined);
    this.state = 'running';
    return Promise.resolve();
  }
  createMediaStreamSource(stream: MediaStream): FakeNode {
    events.push(`source of ${stream.id}`);
    return new FakeNode('source');
  }
  createMediaStreamDestination(): FakeNode & { stream: MediaStream } {
    return Object.assign(new FakeNode('destination'), { stream: outputStream });
  }
  async close(): Promise<void> {
    events.push('context closed');
    this.state = 'closed';
  }
}

let warn: ReturnType<typeof vi.spyOn>;

beforeEach(() => {
  events.length = 0;
  denoised = [];
  destroyed = 0;
  FakeAudioContext.made = [];
  FakeAudioContext.startState = 'running';
  FakeAudioContext.resumeStarts = true;
  FakeAudioContext.addModuleError = null;
  vi.stubGlobal('AudioContext', FakeAudioContext);
  vi.stubGlobal('AudioWorkletNode', FakeWorkletNode);
  vi.mocked(NoiseModel.load).mockReset().mockImplementation(async () => ({
    frameSize: 480,
    createDenoiseState: () => ({
      processFrame: (frame: Float32Array) => {
        denoised.push(Float32Array.from(frame));
        frame.set([40000, -40000, 16384]);
        return 0.5;
      },
      destroy: () => (destroyed += 1),
    }),
  }) as unknown as NoiseModel);
  useSettingsStore.setState({ noiseSuppressionEnabled: true });
  warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
});

afterEach(() => {
  disposeNoiseSuppressor();
  warn.mockRestore();
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

describe('the frame handler', () => {
  it('scales up with clamping, denoises in place, scales down with clamping and sends the same buffer back', () => {
    const posts: [unknown, Transferable[]][] = [];
    const port: FramePort = { postMessage: (message, transfer) => posts.push([message, transfer]) };
    const timings: number[] = [];
    const handler = createFrameHandler(() => ({ processFrame: (frame) => (frame.set([40000, -40000, 16384]), 0) }), port, (ms) => timings.push(ms));
    const frame = new Float32Array(480);
    frame.set([1.5, -1.5, 0.25]);
    let seen: number[] = [];
    const seeing = createFrameHandler(() => ({ processFrame: (f) => ((seen = [...f.slice(0, 3)]), 0) }), { postMessage: () => undefined });
    seeing({ data: { type: 'process', id: 1, buffer: Float32Array.from(frame).buffer } });
    expect(seen).toEqual([32767, -32768, 8192]);

    handler({ data: { type: 'process', id: 7, buffer: frame.buffer } });
    expect(posts).toHaveLength(1);
    const [message, transfer] = posts[0]!;
    expect(message).toEqual({ type: 'processed', id: 7, buffer: frame.buffer });
    expect(transfer).toEqual([frame.buffer]);
    expect([...new Float32Array(frame.buffer).slice(0, 3)]).toEqual([1, -1, 0.5]);
    expect(timings).toHaveLength(1);
  });

  it.each`
    case                      | data
    ${'no id'}                | ${{ type: 'process', buffer: new ArrayBuffer(1920) }}
    ${'an id that is text'}   | ${{ type: 'process', id: '3', buffer: new ArrayBuffer(1920) }}
    ${'another type'}         | ${{ type: 'processed', id: 3, buffer: new ArrayBuffer(1920) }}
    ${'nothing'}              | ${null}
  `('ignores a message with $case', ({ data }) => {
    const postMessage = vi.fn();
    createFrameHandler(() => ({ processFrame: () => 0 }), { postMessage })({ data });
    expect(postMessage).not.toHaveBeenCalled();
  });

  it('ignores frames once the state is gone', () => {
    const postMessage = vi.fn();
    createFrameHandler(() => null, { postMessage })({ data: { type: 'process', id: 0, buffer: new ArrayBuffer(1920) } });
    expect(postMessage).not.toHaveBeenCalled();
  });
});

describe('the graph', () => {
  it('with the setting off, gives the stream back and builds nothing', async () => {
    useSettingsStore.setState({ noiseSuppressionEnabled: false });
    await expect(createNoiseSuppressedStream(rawStream)).resolves.toBe(rawStream);
    expect(FakeAudioContext.made).toHaveLength(0);
    expect(NoiseModel.load).not.toHaveBeenCalled();
  });

  it('connects microphone → worklet → destination at 48 kHz, switches processing on and answers frames; a tear-down releases everything once', async () => {
    await expect(createNoiseSuppressedStream(rawStream)).resolves.toBe(outputStream);
    const [context] = FakeAudioContext.made;
    expect(context!.options).toEqual({ sampleRate: 48000, latencyHint: 'interactive' });
    expect(context!.modules).toEqual(['/rnnoise-worklet.js']);
    const node = FakeWorkletNode.last!;
    expect([node.processor, node.options]).toEqual(['rnnoise-processor', { numberOfInputs: 1, numberOfOutputs: 1, outputChannelCount: [1] }]);
    expect(events).toEqual(['source of raw', 'source → worklet', 'worklet → destination']);
    expect(node.port.posted).toEqual([{ type: 'toggle', enabled: true }]);

    node.port.onmessage!({ data: { type: 'process', id: 0, buffer: new Float32Array(480).buffer } });
    expect(denoised).toHaveLength(1);
    expect(node.port.posted[1]).toMatchObject({ type: 'processed', id: 0 });

    events.length = 0;
    disposeNoiseSuppressor();
    expect(destroyed).toBe(1);
    expect(events).toEqual(['port closed', 'source disconnected', 'worklet disconnected', 'destination disconnected', 'context closed']);
    expect(currentNoiseContext()).toBeNull();
    events.length = 0;
    disposeNoiseSuppressor();
    expect([events, destroyed]).toEqual([[], 1]);
  });

  it('a missing worklet module gives the raw stream with the warning, and leaves nothing to release', async () => {
    FakeAudioContext.addModuleError = new Error('404');
    await expect(createNoiseSuppressedStream(rawStream)).resolves.toBe(rawStream);
    expect(warn).toHaveBeenCalledWith('[RNNoise] AudioWorklet başlatılamadı, bypass:', expect.objectContaining({ message: '404' }));
    expect(destroyed).toBe(1);
    expect(events).toContain('context closed');
    events.length = 0;
    disposeNoiseSuppressor();
    expect(events).toEqual([]);
  });

  it('resumes a suspended context, and sends the raw stream when it will not start: never silence', async () => {
    FakeAudioContext.startState = 'suspended';
    await expect(createNoiseSuppressedStream(rawStream)).resolves.toBe(outputStream);
    expect(events[0]).toBe('resume');

    vi.useFakeTimers();
    FakeAudioContext.resumeStarts = false;
    const built = createNoiseSuppressedStream(rawStream);
    await vi.advanceTimersByTimeAsync(500);
    await expect(built).resolves.toBe(rawStream);
    expect(warn).toHaveBeenCalledWith('[RNNoise] AudioWorklet başlatılamadı, bypass:', expect.objectContaining({ message: 'the audio context is suspended, not running' }));
    expect(FakeAudioContext.made.at(-1)!.state).toBe('closed');
  });

  it('a tear-down during the set-up wins: the late graph is released and the raw stream comes back', async () => {
    let release!: () => void;
    vi.mocked(NoiseModel.load).mockImplementationOnce(async () => {
      await new Promise<void>((done) => (release = done));
      return { frameSize: 480, createDenoiseState: () => ({ processFrame: () => 0, destroy: () => (destroyed += 1) }) } as unknown as NoiseModel;
    });
    const built = createNoiseSuppressedStream(rawStream);
    await vi.waitFor(() => expect(release).toBeTypeOf('function'));
    disposeNoiseSuppressor();
    release();
    await expect(built).resolves.toBe(rawStream);
    expect(currentNoiseContext()).toBeNull();
  });
});
