// The media client the engine starts with. The e2e build replaces this module
// (see vite.config.ts) with an in-page fake, so that build needs no media server;
// every other build, the release one included, uses the real client.
import { livekitClient, type MediaClient } from './livekit';

export const defaultMediaClient: MediaClient = livekitClient;
