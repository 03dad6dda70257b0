// End-to-end tests of the real shell under a display: node environment, one
// file at a time unless told otherwise (the test command runs the files that
// need only Chromium several at once, and the others each in a network
// namespace of their own; see scripts/test.sh).
import { relative } from 'node:path';
import { fileURLToPath } from 'node:url';

const root = fileURLToPath(new URL('.', import.meta.url));
// QUORVEL_E2E_FILES: exactly these files (absolute paths, one a line); a
// name given on the command line matches every file whose path contains it.
const only = process.env.QUORVEL_E2E_FILES?.split('\n').filter(Boolean);

export default {
  root,
  test: {
    include: only ? only.map((file) => relative(root, file)) : ['**/*.test.ts'],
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
