// The RNNoise WebAssembly module. It is inlined in the package (a few MB), so
// only the lazily loaded noise-suppression chunk may import this file.
import { Rnnoise, type DenoiseState } from '@shiguredo/rnnoise-wasm';

export type { DenoiseState };

export class NoiseModel {
  private constructor(readonly rnnoiseModule: Rnnoise) {}

  /** The frame size of the module's RNNoise build (480 samples). */
  get frameSize(): number {
    return this.rnnoiseModule.frameSize;
  }

  /** A fresh instance of the module: every graph gets its own. */
  static async load(): Promise<NoiseModel> {
    return new NoiseModel(await Rnnoise.load());
  }

  /** One RNNoise state with the built-in model and its two frame buffers. */
  createDenoiseState(): DenoiseState {
    return this.rnnoiseModule.createDenoiseState();
  }
}
