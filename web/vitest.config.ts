import react from '@vitejs/plugin-react';
import { defineConfig } from 'vitest/config';
import { programVersion } from '../tools/version/programVersion.mjs';

// Unit tests of the web client: components and stores in a DOM of their own.
export default defineConfig({
  define: { 'import.meta.env.VITE_APP_VERSION': JSON.stringify(programVersion()) },
  plugins: [react()],
  test: {
    environment: 'jsdom',
    include: ['{core,chat,social,voice,admin,members,workspace}/**/*.test.{ts,tsx}'],
    setupFiles: ['./core/test/setup.ts'],
    // Component suites render whole screens; on a busy two-core runner a
    // single test can take several seconds. The limit is there to catch hangs.
    testTimeout: 20_000,
  },
});
