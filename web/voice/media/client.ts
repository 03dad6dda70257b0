// The media client the engine starts with. The e2e build replaces this module
// (see vite.config.ts) with an in-page fake, so that build needs no media server;
// every other build, the release one included, uses the real client. Its
// library is large, so it is fetched when a first room is about to be made.
import type { MediaClient } from './livekit';

let loading: Promise<MediaClient> | null = null;
let loaded: MediaClient | null = null;

/** Loads the real client once; a failed load is tried again next time. */
function loadClient(): Promise<MediaClient> {
  loading ??= import('./livekitClient')
    .then((module) => (loaded = module.livekitClient))
    .catch((error: unknown) => {
      loading = null;
      throw error;
    });
  return loading;
}

export const defaultMediaClient: MediaClient = {
  prepare: async () => {
    await loadClient();
  },
  createRoom: () => {
    if (!loaded) throw new Error('the media client is not loaded yet');
    return loaded.createRoom();
  },
  createLocalAudioTrack: async (options) => (await loadClient()).createLocalAudioTrack(options),
};
