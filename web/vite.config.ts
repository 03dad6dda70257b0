import { defineConfig } from 'vite';
import react from '@vitejs/plugin-react';

// The shell embeds the output into the executable; the engine there is
// Chromium 102. The C++ build points QUORVEL_WEB_OUT_DIR into its own build
// folder, so builds in several folders never share one output.
export default defineConfig({
  plugins: [react()],
  publicDir: 'assets/public',
  build: {
    target: 'chrome102',
    outDir: process.env.QUORVEL_WEB_OUT_DIR || 'dist',
    emptyOutDir: true,
  },
});
