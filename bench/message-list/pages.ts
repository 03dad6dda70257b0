// The pages the client's live message is compared with (see README.md here):
// the reference, a plain React list of the client's rows built from
// `reference/`, and two bare pages with no React at all, one with a one-line
// row and a three-rule stylesheet, one with the client's row and stylesheets.
// Each is served by the client's own server, so its stylesheets and faces
// come from where the client's do.
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';

import react from '@vitejs/plugin-react';
import { build } from 'vite';

export interface Box {
  left: number;
  top: number;
  width: number;
  height: number;
}

/** Builds the reference page into the client's folder, at /reference/. */
export async function buildReferencePage(outDir: string): Promise<void> {
  const previous = process.env.NODE_ENV;
  // React's production build, as the client's.
  process.env.NODE_ENV = 'production';
  try {
    await build({
      root: fileURLToPath(new URL('./reference', import.meta.url)),
      configFile: false,
      base: '/reference/',
      logLevel: 'warn',
      plugins: [react()],
      build: { outDir: join(outDir, 'reference'), emptyOutDir: true, target: 'chrome102' },
    });
  } finally {
    if (previous === undefined) delete process.env.NODE_ENV;
    else process.env.NODE_ENV = previous;
  }
}

// A scrolled list in which an in-page timer adds a row, drops the first and
// writes the scroll position to the end: what is left of a live message once
// nothing but the engine works. `window.__steps.row` adds one row.
function bareScript(rowHtml: string, seeded: number): string {
  return `
    const list = document.getElementById('list');
    const template = document.createElement('template');
    template.innerHTML = ${JSON.stringify(rowHtml)};
    const textOf = (row) => row.querySelector('[data-text]') ?? row;
    function row(text) {
      const made = template.content.firstElementChild.cloneNode(true);
      textOf(made).textContent = text;
      return made;
    }
    for (let index = 0; index < ${seeded}; index += 1) list.append(row('Seeded row ' + index + ' of the bare list.'));
    list.scrollTop = list.scrollHeight;
    window.__steps = {
      row() {
        list.append(row('Live message from the benchmark.'));
        list.firstElementChild.remove();
        list.scrollTop = list.scrollHeight;
      },
    };`;
}

const plainStyle =
  'body{margin:0;font:15px sans-serif;background:#10131a;color:#dde}' +
  '#list{position:absolute;overflow-y:auto;background:rgba(20,24,34,.7)}' +
  '.row{padding:4px 16px}';

/**
 * Writes the two bare pages into the client's folder: /bare/plain.html (a
 * one-line row, three rules) and /bare/client.html (the client's row markup,
 * `rowHtml` with its text element marked `data-text`, and the stylesheets the
 * client's page has applied, in a list box of the client's class). Both put
 * the list where the client's is, with as many rows as the client mounts.
 */
export function writeBarePages(outDir: string, { stylesheets, rowHtml, box, seeded }: { stylesheets: string[]; rowHtml: string; box: Box; seeded: number }): void {
  const folder = join(outDir, 'bare');
  mkdirSync(folder, { recursive: true });
  const place = `left:${box.left}px;top:${box.top}px;width:${box.width}px;height:${box.height}px`;
  const page = (head: string, listClass: string, row: string) =>
    `<!doctype html><html lang="en"><head><meta charset="UTF-8">${head}</head><body>` +
    `<div id="list" class="${listClass}" style="position:absolute;${place}"></div>` +
    `<script>${bareScript(row, seeded)}</script></body></html>`;
  writeFileSync(join(folder, 'plain.html'), page(`<style>${plainStyle}</style>`, '', '<div class="row" data-text></div>'));
  const links = stylesheets.map((href) => `<link rel="stylesheet" href="${href}">`).join('');
  writeFileSync(join(folder, 'client.html'), page(links, 'message-stream', rowHtml));
}

/**
 * Counts React's commits in a page: React reports each commit to a devtools
 * hook when the page has one, in its production build too. Plain script, as
 * the page runs it (the benchmark's own functions are rewritten by its loader).
 */
export const reactCommitCounter = `
  window.__reactCommits = 0;
  window.__REACT_DEVTOOLS_GLOBAL_HOOK__ = {
    renderers: new Map(),
    supportsFiber: true,
    inject() { return 1; },
    onScheduleFiberRoot() {},
    onCommitFiberRoot() { window.__reactCommits += 1; },
    onCommitFiberUnmount() {},
    onPostCommitFiberRoot() {},
    checkDCE() {},
  };`;
