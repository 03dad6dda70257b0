// The static imports between the web client's top folders, read from the
// source. Type-only imports count: they tie two folders together as much as
// value imports do. Dynamic imports do not: they are how the boot and the
// late-bound services reach what sits above them.
import { existsSync, readdirSync, readFileSync, statSync } from 'node:fs';
import { dirname, join, relative, resolve } from 'node:path';
import ts from 'typescript';

/** One import, as paths relative to the web root. */
export interface SourceImport {
  from: string;
  to: string;
}

/** Folders listed from the bottom up; folders on one layer may not import each other. */
export type FolderLayers = readonly (readonly string[])[];

const skippedFolders = new Set(['node_modules', 'dist']);

function sourceFiles(folder: string): string[] {
  return readdirSync(folder, { withFileTypes: true }).flatMap((entry) => {
    const path = join(folder, entry.name);
    if (entry.isDirectory()) return skippedFolders.has(entry.name) ? [] : sourceFiles(path);
    return /\.tsx?$/.test(entry.name) ? [path] : [];
  });
}

function resolveLocal(from: string, specifier: string): string | null {
  if (!specifier.startsWith('.')) return null;
  const base = resolve(dirname(from), specifier);
  for (const candidate of [base, `${base}.ts`, `${base}.tsx`, join(base, 'index.ts'), join(base, 'index.tsx')]) {
    if (/\.tsx?$/.test(candidate) && existsSync(candidate) && statSync(candidate).isFile()) return candidate;
  }
  return null;
}

function importedSpecifiers(file: string): string[] {
  const source = ts.createSourceFile(file, readFileSync(file, 'utf8'), ts.ScriptTarget.Latest, false);
  return source.statements.flatMap((statement) => {
    const specifier = ts.isImportDeclaration(statement) || ts.isExportDeclaration(statement) ? statement.moduleSpecifier : undefined;
    return specifier && ts.isStringLiteral(specifier) ? [specifier.text] : [];
  });
}

/** Every static import between local modules in the folders of `root`. */
export function staticImportsOf(root: string): SourceImport[] {
  const folders = readdirSync(root, { withFileTypes: true })
    .filter((entry) => entry.isDirectory() && !skippedFolders.has(entry.name))
    .map((entry) => join(root, entry.name));
  return folders.flatMap(sourceFiles).flatMap((file) =>
    importedSpecifiers(file).flatMap((specifier) => {
      const target = resolveLocal(file, specifier);
      return target ? [{ from: relative(root, file), to: relative(root, target) }] : [];
    }),
  );
}

export function topFolderOf(path: string): string {
  return path.split('/')[0] ?? path;
}

/** Groups of folders that import each other round, found as strongly connected parts. */
function folderCircles(edges: ReadonlyMap<string, ReadonlySet<string>>): string[][] {
  const index = new Map<string, number>();
  const lowLink = new Map<string, number>();
  const stack: string[] = [];
  const onStack = new Set<string>();
  const circles: string[][] = [];
  const visit = (folder: string) => {
    index.set(folder, index.size);
    lowLink.set(folder, index.get(folder)!);
    stack.push(folder);
    onStack.add(folder);
    for (const next of edges.get(folder) ?? []) {
      if (!index.has(next)) {
        visit(next);
        lowLink.set(folder, Math.min(lowLink.get(folder)!, lowLink.get(next)!));
      } else if (onStack.has(next)) {
        lowLink.set(folder, Math.min(lowLink.get(folder)!, index.get(next)!));
      }
    }
    if (lowLink.get(folder) !== index.get(folder)) return;
    const part: string[] = [];
    let member: string;
    do {
      member = stack.pop()!;
      onStack.delete(member);
      part.push(member);
    } while (member !== folder);
    if (part.length > 1) circles.push(part.sort());
  };
  for (const folder of [...edges.keys()].sort()) if (!index.has(folder)) visit(folder);
  return circles;
}

/** The shortest way from `start` back to itself inside one strongly connected part. */
function shortestCircle(start: string, edges: ReadonlyMap<string, ReadonlySet<string>>, part: ReadonlySet<string>): string[] {
  const cameFrom = new Map<string, string>();
  const queue = [start];
  while (queue.length > 0) {
    const folder = queue.shift()!;
    for (const next of [...(edges.get(folder) ?? [])].sort()) {
      if (!part.has(next) || cameFrom.has(next)) continue;
      cameFrom.set(next, folder);
      if (next === start) return pathBack(start, cameFrom);
      queue.push(next);
    }
  }
  throw new Error(`no circle runs through ${start}`);
}

function pathBack(start: string, cameFrom: ReadonlyMap<string, string>): string[] {
  const between: string[] = [];
  for (let folder = cameFrom.get(start)!; folder !== start; folder = cameFrom.get(folder)!) between.unshift(folder);
  return [start, ...between, start];
}

/**
 * What breaks the folder order: an import of a folder on the same or a higher
 * layer, a folder the order does not place, and every circle between folders,
 * each naming the files behind it.
 */
export function folderOrderFaults(imports: readonly SourceImport[], layers: FolderLayers): string[] {
  const layerOf = new Map(layers.flatMap((folders, layer) => folders.map((folder) => [folder, layer] as const)));
  const crossing = imports.filter(({ from, to }) => topFolderOf(from) !== topFolderOf(to));
  const faults: string[] = [];
  const edges = new Map<string, Set<string>>();
  for (const { from, to } of crossing) {
    const [fromFolder, toFolder] = [topFolderOf(from), topFolderOf(to)];
    if (!edges.has(fromFolder)) edges.set(fromFolder, new Set());
    edges.get(fromFolder)!.add(toFolder);
    const [fromLayer, toLayer] = [layerOf.get(fromFolder), layerOf.get(toFolder)];
    if (fromLayer === undefined || toLayer === undefined) {
      const unplaced = fromLayer === undefined ? fromFolder : toFolder;
      faults.push(`${from} imports ${to}: the folder order has no place for ${unplaced}`);
    } else if (toLayer >= fromLayer) {
      faults.push(`${from} imports ${to}: ${fromFolder} sits ${toLayer === fromLayer ? 'beside' : 'below'} ${toFolder}`);
    }
  }
  for (const part of folderCircles(edges)) {
    const circle = shortestCircle(part[0]!, edges, new Set(part));
    const behind = circle.slice(1).map((toFolder, step) => {
      const fromFolder = circle[step]!;
      const example = crossing.find(({ from, to }) => topFolderOf(from) === fromFolder && topFolderOf(to) === toFolder)!;
      return `${example.from} imports ${example.to}`;
    });
    faults.push(`circle ${circle.join(' -> ')}: ${behind.join('; ')}`);
  }
  return faults;
}
