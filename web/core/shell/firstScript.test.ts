// @vitest-environment node
// The script the sign-in screen waits for is everything the boot imports
// statically. One static import of a signed-in part (say the chat barrel, which
// reaches the media client) puts all of it back on the start-up path, so the
// boot's static import graph is walked here and must stay inside the core.
import { existsSync, readFileSync } from 'node:fs';
import { dirname, join, relative, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import ts from 'typescript';
import { describe, expect, it } from 'vitest';

const webRoot = resolve(dirname(fileURLToPath(import.meta.url)), '../..');

function resolveModule(from: string, specifier: string): string | null {
  if (!specifier.startsWith('.')) return null;
  const base = resolve(dirname(from), specifier);
  for (const candidate of [base, `${base}.ts`, `${base}.tsx`, join(base, 'index.ts'), join(base, 'index.tsx')]) {
    if (/\.tsx?$/.test(candidate) && existsSync(candidate)) return candidate;
  }
  return null;
}

/** Local modules reached from the entry through static, value-carrying imports. */
function staticImportGraph(entry: string): Map<string, string> {
  const reachedFrom = new Map<string, string>([[entry, '']]);
  const pending = [entry];
  while (pending.length > 0) {
    const file = pending.pop()!;
    const source = ts.createSourceFile(file, readFileSync(file, 'utf8'), ts.ScriptTarget.Latest, true);
    for (const statement of source.statements) {
      const isImport = ts.isImportDeclaration(statement) && !statement.importClause?.isTypeOnly;
      const isReExport = ts.isExportDeclaration(statement) && !statement.isTypeOnly && statement.moduleSpecifier;
      if (!isImport && !isReExport) continue;
      const specifier = (statement.moduleSpecifier as ts.StringLiteral).text;
      const target = resolveModule(file, specifier);
      if (!target || reachedFrom.has(target)) continue;
      reachedFrom.set(target, file);
      pending.push(target);
    }
  }
  return reachedFrom;
}

describe('the boot script', () => {
  it('imports nothing of the signed-in parts statically', () => {
    const graph = staticImportGraph(join(webRoot, 'core/main.tsx'));
    const outside = [...graph.entries()]
      .map(([file, from]) => [relative(webRoot, file), relative(webRoot, from)] as const)
      .filter(([file]) => !file.startsWith('core/'))
      .map(([file, from]) => `${file} (imported by ${from})`);
    expect(outside).toEqual([]);
    // The walk did find the boot's own modules.
    expect(graph.size).toBeGreaterThan(20);
  });
});
