// The page's side of the worklet protocol: a frame comes in as floats, is
// denoised in place on RNNoise's 16-bit scale and goes back, its buffer
// transferred both ways.

const pcmScale = 32768;

/** What the handler needs of a denoise state. */
interface FrameDenoiser {
  processFrame(frame: Float32Array): number;
}

/** What the handler needs of the worklet node's port. */
export interface FramePort {
  postMessage(message: unknown, transfer: Transferable[]): void;
}

/** Time spent in `processFrame`, in milliseconds, per frame and its number (for the benchmarks). */
export type FrameTimer = (milliseconds: number, id: number) => void;

const clamp = (value: number, low: number, high: number) => (value < low ? low : value > high ? high : value);

export function scaleToPcm(frame: Float32Array): void {
  for (let i = 0; i < frame.length; i += 1) frame[i] = clamp(frame[i]! * pcmScale, -pcmScale, pcmScale - 1);
}

export function scaleFromPcm(frame: Float32Array): void {
  for (let i = 0; i < frame.length; i += 1) frame[i] = clamp(frame[i]! / pcmScale, -1, 1);
}

interface ProcessMessage {
  type: 'process';
  id: number;
  buffer: ArrayBuffer;
}

function isProcessMessage(data: unknown): data is ProcessMessage {
  const message = data as Partial<ProcessMessage> | null;
  return typeof message === 'object' && message !== null && message.type === 'process' && typeof message.id === 'number' && message.buffer instanceof ArrayBuffer;
}

/**
 * The port's message handler: denoises "process" frames while a state exists
 * (the getter gives null once the graph is gone); everything else is ignored.
 */
export function createFrameHandler(denoiser: () => FrameDenoiser | null, port: FramePort, timer?: FrameTimer): (event: { data: unknown }) => void {
  return ({ data }) => {
    const state = denoiser();
    if (!state || !isProcessMessage(data)) return;
    const frame = new Float32Array(data.buffer);
    scaleToPcm(frame);
    if (timer) {
      const start = performance.now();
      state.processFrame(frame);
      timer(performance.now() - start, data.id);
    } else {
      state.processFrame(frame);
    }
    scaleFromPcm(frame);
    port.postMessage({ type: 'processed', id: data.id, buffer: data.buffer }, [data.buffer]);
  };
}
