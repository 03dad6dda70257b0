// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { checkFirstScriptBudget, firstScriptFiles, type BundleChunk } from './firstScriptBudget';

const chunk = (fileName: string, imports: string[] = [], isEntry = false): BundleChunk => ({ type: 'chunk', fileName, imports, isEntry });
const bundle: Record<string, BundleChunk> = {
  'assets/index.js': chunk('assets/index.js', ['assets/runtime.js'], true),
  'assets/runtime.js': chunk('assets/runtime.js', ['assets/index.js']),
  // Loaded with the workspace: imported dynamically, so not in the entry's imports.
  'assets/signedIn.js': chunk('assets/signedIn.js', ['assets/runtime.js']),
  'assets/index.css': { type: 'asset', fileName: 'assets/index.css' },
};
const sizes: Record<string, number> = { 'assets/index.js': 200_000, 'assets/runtime.js': 40_000, 'assets/signedIn.js': 900_000 };

describe('the budget of the script before sign-in', () => {
  it('counts the entry and its static imports, once each, and nothing loaded later', () => {
    expect(firstScriptFiles(bundle)).toEqual(['assets/index.js', 'assets/runtime.js']);
  });

  it.each([
    [250_000, true],
    [240_000, true],
    [239_999, false],
  ])('with a budget of %i bytes for 240,000: within it %s', (budget, within) => {
    const report = checkFirstScriptBudget(bundle, (name) => sizes[name]!, budget);
    expect(report).toMatchObject({ bytes: 240_000, withinBudget: within });
    expect(report.text).toContain('240.0 KB brotli in 2 chunks');
  });
});
