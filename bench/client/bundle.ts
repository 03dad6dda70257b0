// Every script and style chunk of a build, plain and brotli-compressed, and
// whether the browser had fetched it by the time the sign-in screen was painted.
import { readdirSync, readFileSync, statSync } from 'node:fs';
import { join, relative } from 'node:path';
import { brotliCompressSync, constants } from 'node:zlib';

import { kb, type Figures } from './figures';

function filesUnder(root: string): string[] {
  return readdirSync(root).flatMap((name) => {
    const path = join(root, name);
    return statSync(path).isDirectory() ? filesUnder(path) : [path];
  });
}

const brotliSize = (data: Buffer) =>
  brotliCompressSync(data, { params: { [constants.BROTLI_PARAM_QUALITY]: 11, [constants.BROTLI_PARAM_SIZE_HINT]: data.length } }).length;

export function bundleTable(dist: string, loadedBeforeSignIn: readonly string[], figures: Figures): void {
  const early = new Set(loadedBeforeSignIn);
  const chunks = filesUnder(dist)
    .filter((path) => /\.(js|css|wasm)$/.test(path))
    .map((path) => {
      const data = readFileSync(path);
      const name = `/${relative(dist, path)}`;
      return { name, plain: data.length, brotli: brotliSize(data), early: early.has(name), script: !name.endsWith('.css') };
    })
    .sort((a, b) => Number(b.early) - Number(a.early) || b.brotli - a.brotli);
  for (const chunk of chunks) {
    figures.add(`${chunk.name} (${chunk.early ? 'before sign-in' : 'later'})`, `${kb(chunk.plain)} plain, ${kb(chunk.brotli)} brotli`);
  }
  const total = (pick: (chunk: (typeof chunks)[number]) => boolean) => {
    const picked = chunks.filter(pick);
    return `${kb(picked.reduce((sum, chunk) => sum + chunk.plain, 0))} plain, ${kb(picked.reduce((sum, chunk) => sum + chunk.brotli, 0))} brotli`;
  };
  figures.add('script before sign-in', total((chunk) => chunk.script && chunk.early), '≤ 250 KB brotli');
  figures.add('style before sign-in', total((chunk) => !chunk.script && chunk.early));
  figures.add('script and style loaded later', total((chunk) => !chunk.early));
  const fonts = filesUnder(dist).filter((path) => path.endsWith('.woff2') && early.has(`/${relative(dist, path)}`));
  figures.add('fonts before sign-in', `${fonts.length} files, ${kb(fonts.reduce((sum, path) => sum + statSync(path).size, 0))}`);
}
