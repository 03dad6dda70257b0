import { defineConfig } from 'vite';
import react from '@vitejs/plugin-react';

// The shell embeds dist/ into the executable; the engine there is Chromium 102.
export default defineConfig({
  plugins: [react()],
  publicDir: 'assets/public',
  build: {
    target: 'chrome102',
    outDir: 'dist',
    emptyOutDir: true,
  },
});
