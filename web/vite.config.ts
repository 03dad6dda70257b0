import { fileURLToPath } from 'node:url';
import { brotliCompressSync, constants } from 'node:zlib';
import { defineConfig } from 'vite';
import react from '@vitejs/plugin-react';
import { checkFirstScriptBudget } from './core/shell/firstScriptBudget.ts';
import { programVersion } from '../tools/version/programVersion.mjs';

const mediaClient = fileURLToPath(new URL('./voice/media/client.ts', import.meta.url));
const e2eMediaClient = fileURLToPath(new URL('./voice/testing/e2eMediaClient.ts', import.meta.url));
const e2eLiveMediaClient = fileURLToPath(new URL('./voice/testing/e2eLiveMediaClient.ts', import.meta.url));
// The faces the sign-in screen draws with; preloaded, so the engine does not
// find them only after the style sheet has been applied to the page.
const firstScreenFonts = /^assets\/(inter-latin-(400|500|600|700)|manrope-latin-(700|800))-normal-[\w-]+\.woff2$/;

// As the shell embeds them: brotli at its highest quality.
const brotliSize = (code: string) => {
  const data = Buffer.from(code);
  return brotliCompressSync(data, { params: { [constants.BROTLI_PARAM_QUALITY]: 11, [constants.BROTLI_PARAM_SIZE_HINT]: data.length } }).length;
};

// The shell embeds the output into the executable; the engine there is
// Chromium 102. The C++ build points QUORVEL_WEB_OUT_DIR into its own build
// folder, so builds in several folders never share one output. The "e2e" mode
// swaps the media client for an in-page fake, for browser tests without a
// media server, and lets such a test read the page's stores (see main.tsx); no
// other build contains either. The "e2e-media" mode keeps
// the real client and only lets a browser test look at its room.
export default defineConfig(({ mode }) => ({
  define: { 'import.meta.env.VITE_APP_VERSION': JSON.stringify(programVersion()) },
  plugins: [
    react(),
    {
      name: 'quorvel-e2e-media-client',
      enforce: 'pre' as const,
      async resolveId(source, importer, options) {
        if ((mode !== 'e2e' && mode !== 'e2e-media') || !importer) return null;
        const resolved = await this.resolve(source, importer, { ...options, skipSelf: true });
        if (resolved?.id !== mediaClient) return null;
        return mode === 'e2e' ? e2eMediaClient : e2eLiveMediaClient;
      },
    },
    {
      name: 'quorvel-preload-first-fonts',
      transformIndexHtml: {
        order: 'post' as const,
        handler(_html, context) {
          return Object.keys(context.bundle ?? {})
            .filter((fileName) => firstScreenFonts.test(fileName))
            .sort()
            .map((fileName) => ({
              tag: 'link',
              attrs: { rel: 'preload', href: `/${fileName}`, as: 'font', type: 'font/woff2', crossorigin: '' },
              injectTo: 'head' as const,
            }));
        },
      },
    },
    {
      // The script before sign-in stays within its budget, or the build fails.
      name: 'quorvel-first-script-budget',
      apply: 'build' as const,
      generateBundle(_options, bundle) {
        const code = (name: string) => {
          const item = bundle[name];
          return item?.type === 'chunk' ? item.code : '';
        };
        const report = checkFirstScriptBudget(bundle, (name) => brotliSize(code(name)));
        if (!report.withinBudget) this.error(`${report.text}: over budget`);
        this.info(report.text);
      },
    },
  ],
  publicDir: 'assets/public',
  build: {
    target: 'chrome102',
    outDir: process.env.QUORVEL_WEB_OUT_DIR || 'dist',
    emptyOutDir: true,
  },
}));
