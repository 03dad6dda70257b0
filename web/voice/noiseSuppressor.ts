// Where the noise suppressor plugs into the microphone pipeline. The graph and
// its RNNoise module (several MB) load only when a voice session first wants
// suppression, never with the sign-in screen or the workspace.
import { useSettingsStore } from '../core/settings/settingsStore';

type GraphModule = typeof import('./noise/graph');

let loaded: GraphModule | null = null;
let loading: Promise<GraphModule> | null = null;
/** Bumped by every tear-down, so a set-up that outlived one releases what it built. */
let disposals = 0;

function loadGraph(): Promise<GraphModule> {
  loading ??= import('./noise/graph').then(
    (module) => (loaded = module),
    (error: unknown) => {
      loading = null;
      throw error;
    },
  );
  return loading;
}

/** The stream to publish: the suppressor's output, or the given stream itself (setting off, or no suppressor). */
export async function createNoiseSuppressedStream(stream: MediaStream): Promise<MediaStream> {
  if (!useSettingsStore.getState().noiseSuppressionEnabled) return stream;
  const generation = disposals;
  let graph: GraphModule;
  try {
    graph = await loadGraph();
  } catch (error) {
    console.warn('[RNNoise] AudioWorklet başlatılamadı, bypass:', error);
    return stream;
  }
  if (generation !== disposals) return stream;
  const output = await graph.buildNoiseSuppressedStream(stream);
  if (generation !== disposals && output !== stream) {
    graph.disposeGraph();
    return stream;
  }
  return output;
}

/** Tears the suppressor down; safe to call at any time. */
export function disposeNoiseSuppressor(): void {
  disposals += 1;
  loaded?.disposeGraph();
}

/** The loaded graph module, for the benchmarks' look inside; null until voice first used it. */
export function loadedNoiseGraph(): GraphModule | null {
  return loaded;
}

/** The suppressor fell back to the raw stream only because no user gesture had let its audio start yet. */
export function suppressorWaitsForGesture(): boolean {
  return loaded?.lastSetUpWaitsForGesture() ?? false;
}
