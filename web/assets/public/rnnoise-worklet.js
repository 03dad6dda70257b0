// The noise suppressor's audio worklet. On the audio thread it cuts the
// microphone into 480-sample frames (10 ms at 48 kHz), sends each to the page
// for denoising and plays the answers back in order, each frame two frames
// after it was complete. It never waits: a frame whose answer is late plays
// unprocessed, and while six frames are out, new ones pass unprocessed.
const FRAME_SIZE = 480;
const TARGET_DELAY_FRAMES = 2;
const MAX_PENDING_FRAMES = 6;

class RNNoiseProcessor extends AudioWorkletProcessor {
  constructor() {
    super();
    this._inputBuf = new Float32Array(FRAME_SIZE);
    this._inputIdx = 0;
    this._currentOutputFrame = null;
    this._currentOutputIdx = 0;
    this._enabled = true;
    this._pending = 0;
    this._nextFrameId = 0;
    this._nextOutputFrameId = 0;
    this._fallbackFrames = new Map();
    this._readyFrames = new Map();
    this.port.onmessage = (event) => this._onMessage(event.data);
  }

  _onMessage(data) {
    if (!data) return;
    if (data.type === 'processed') {
      // An answer whose turn has passed is dropped: its unprocessed copy was played.
      if (typeof data.id === 'number' && data.id >= this._nextOutputFrameId && data.buffer) {
        this._readyFrames.set(data.id, new Float32Array(data.buffer));
        this._fallbackFrames.delete(data.id);
      }
      this._pending = Math.max(0, this._pending - 1);
    } else if (data.type === 'toggle') {
      this._enabled = Boolean(data.enabled);
    }
  }

  _queueFrame(frame) {
    const id = this._nextFrameId++;
    if (!this._enabled || this._pending >= MAX_PENDING_FRAMES) {
      this._readyFrames.set(id, frame);
      return;
    }
    this._fallbackFrames.set(id, frame);
    const copy = frame.slice();
    this.port.postMessage({ type: 'process', id, buffer: copy.buffer }, [copy.buffer]);
    this._pending++;
  }

  _loadNextOutputFrame() {
    const id = this._nextOutputFrameId;
    // A frame plays once two newer ones are queued behind it: its answer gets
    // two frames' time, and the delay never grows. Input and output advance
    // together, so after the start a frame is always there: the denoised one,
    // or, when its answer is late, the raw copy; silence would click.
    if (this._nextFrameId - id <= TARGET_DELAY_FRAMES) {
      this._currentOutputFrame = null;
      return;
    }
    const frame = this._readyFrames.get(id) || this._fallbackFrames.get(id);
    this._readyFrames.delete(id);
    this._fallbackFrames.delete(id);
    this._currentOutputFrame = frame || null;
    this._currentOutputIdx = 0;
    this._nextOutputFrameId = id + 1;
  }

  process(inputs, outputs) {
    const input = inputs[0] && inputs[0][0];
    const output = outputs[0] && outputs[0][0];
    if (!input || !output) return true;
    for (let i = 0; i < input.length; i++) {
      if (!this._currentOutputFrame || this._currentOutputIdx >= this._currentOutputFrame.length) this._loadNextOutputFrame();
      output[i] = this._currentOutputFrame ? this._currentOutputFrame[this._currentOutputIdx++] : 0;
      this._inputBuf[this._inputIdx++] = input[i];
      if (this._inputIdx === FRAME_SIZE) {
        this._queueFrame(this._inputBuf.slice());
        this._inputIdx = 0;
      }
    }
    return true;
  }
}

registerProcessor('rnnoise-processor', RNNoiseProcessor);
