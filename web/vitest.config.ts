import react from '@vitejs/plugin-react';
import { defineConfig } from 'vitest/config';
import { programVersion } from '../tools/version/programVersion.mjs';

const folders = '{core,chat,social,voice,admin,members,workspace}';

// Unit tests of the web client. Components render in a DOM of their own; the
// logic's files run without one, as building a DOM for each file is most of
// what a file costs. A logic file that needs a DOM says so in its first line
// (`// @vitest-environment jsdom`).
export default defineConfig({
  define: { 'import.meta.env.VITE_APP_VERSION': JSON.stringify(programVersion()) },
  plugins: [react()],
  test: {
    setupFiles: ['./core/test/setup.ts'],
    // Component suites render whole screens; on a busy two-core runner a
    // single test can take several seconds. The limit is there to catch hangs.
    testTimeout: 20_000,
    projects: [
      { extends: true, test: { name: 'components', environment: 'jsdom', include: [`${folders}/**/*.test.tsx`] } },
      { extends: true, test: { name: 'logic', environment: 'node', include: [`${folders}/**/*.test.ts`] } },
    ],
  },
});
