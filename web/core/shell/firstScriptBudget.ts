// The budget of the script the sign-in screen waits for: the entry chunk and
// every chunk it imports statically, brotli-compressed as the shell embeds
// them. The build checks it where it writes the bundle (vite.config.ts), so
// a chunk that grows past it fails the build; sizes there are exact.

const firstScriptBudgetBytes = 250_000;

/** The part of a bundle's chunk the budget reads (Rollup's and Rolldown's output chunks have it). */
export interface BundleChunk {
  type: 'chunk' | 'asset';
  fileName: string;
  isEntry?: boolean;
  imports?: readonly string[];
}

/** The entry chunks and what they import statically, in file names; dynamic imports load later. */
export function firstScriptFiles(bundle: Readonly<Record<string, BundleChunk>>): string[] {
  const chunks = Object.values(bundle).filter((item) => item.type === 'chunk');
  const byName = new Map(chunks.map((chunk) => [chunk.fileName, chunk]));
  const reached = new Set<string>();
  const pending = chunks.filter((chunk) => chunk.isEntry).map((chunk) => chunk.fileName);
  while (pending.length > 0) {
    const name = pending.pop()!;
    if (reached.has(name)) continue;
    reached.add(name);
    pending.push(...(byName.get(name)?.imports ?? []));
  }
  return [...reached].sort();
}

interface BudgetReport {
  files: string[];
  bytes: number;
  withinBudget: boolean;
  text: string;
}

/** The first script's compressed size against the budget; `sizeOf` gives a file's compressed size. */
export function checkFirstScriptBudget(
  bundle: Readonly<Record<string, BundleChunk>>,
  sizeOf: (fileName: string) => number,
  budget = firstScriptBudgetBytes,
): BudgetReport {
  const files = firstScriptFiles(bundle);
  const bytes = files.reduce((sum, name) => sum + sizeOf(name), 0);
  const kb = (value: number) => `${(value / 1000).toFixed(1)} KB`;
  const withinBudget = bytes <= budget;
  const text = `script before sign-in: ${kb(bytes)} brotli in ${files.length} chunks (${files.join(', ')}); budget ${kb(budget)}`;
  return { files, bytes, withinBudget, text };
}
