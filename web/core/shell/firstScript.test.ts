// @vitest-environment node
// The script the sign-in screen waits for is everything the boot imports
// statically. One static import of a signed-in part (say the chat barrel, which
// reaches the media client) puts all of it back on the start-up path, so the
// boot's static import graph is walked here and must stay inside the core; and
// so must the packages it reaches: one imported from the core (the media
// library, say) would be on the start-up path as surely as a module of ours.
// Its size is checked where the build writes it (web/build/firstScriptBudget.ts).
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

/** The package a bare specifier names ('react-dom/client' → 'react-dom', '@scope/name/x' → '@scope/name'); null for a path. */
function packageOf(specifier: string): string | null {
  if (specifier.startsWith('.') || specifier.startsWith('/')) return null;
  const parts = specifier.split('/');
  return specifier.startsWith('@') ? parts.slice(0, 2).join('/') : parts[0]!;
}

// What the sign-in screen itself runs on; a package joins this list only when
// the first screen needs it.
const bootPackages = ['axios', 'lucide-react', 'react', 'react-dom', 'zustand'];

/** Local modules reached from the entry through static, value-carrying imports, and the packages they import. */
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
      const packageName = packageOf(specifier);
      if (packageName) {
        if (!reachedFrom.has(`package:${packageName}`)) reachedFrom.set(`package:${packageName}`, file);
        continue;
      }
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
      .filter(([file]) => !file.startsWith('package:'))
      .map(([file, from]) => [relative(webRoot, file), relative(webRoot, from)] as const)
      .filter(([file]) => !file.startsWith('core/'))
      .map(([file, from]) => `${file} (imported by ${from})`);
    expect(outside).toEqual([]);
    // The walk did find the boot's own modules.
    expect(graph.size).toBeGreaterThan(20);
  });

  it('imports no package statically but those the sign-in screen runs on', () => {
    const graph = staticImportGraph(join(webRoot, 'core/main.tsx'));
    const packages = [...graph.entries()]
      .filter(([key]) => key.startsWith('package:'))
      .map(([key, from]) => ({ name: key.slice('package:'.length), from: relative(webRoot, from) }));
    const extra = packages.filter(({ name }) => !bootPackages.includes(name)).map(({ name, from }) => `${name} (imported by ${from})`);
    expect(extra).toEqual([]);
    // The walk did see the packages the boot runs on.
    expect(packages.map(({ name }) => name)).toEqual(expect.arrayContaining(['react', 'react-dom', 'zustand']));
  });

  it.each([
    ['react-dom/client', 'react-dom'],
    ['@microsoft/signalr', '@microsoft/signalr'],
    ['@tanstack/react-virtual/dist', '@tanstack/react-virtual'],
    ['livekit-client', 'livekit-client'],
    ['./stores', null],
    ['../chat', null],
  ])('reads %s as the package %s', (specifier, name) => {
    expect(packageOf(specifier)).toBe(name);
  });
});
