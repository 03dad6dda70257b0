// End-to-end tests of the real shell under a display: node environment, one
// file at a time (each starts its own shell process).
import { fileURLToPath } from 'node:url';

export default {
  root: fileURLToPath(new URL('.', import.meta.url)),
  test: {
    include: ['**/*.test.ts'],
    environment: 'node',
    // Each mode of the web client is built once per run, not once per file.
    globalSetup: ['./support/buildCache.ts'],
    fileParallelism: false,
    testTimeout: 60_000,
    hookTimeout: 60_000,
    // A first voice join loads the noise suppressor's module; on a busy
    // two-core runner waiting one second for a page to settle is too little.
    expect: { poll: { timeout: 15_000 } },
  },
};
