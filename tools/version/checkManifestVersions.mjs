// The package manifests carry the program's version as a literal (npm reads
// it there, no build step comes first), so this check holds them to the one
// source: every package.json in the tree that names a version, and the
// workspace entries of every package-lock.json, must name the project line's.
//   node tools/version/checkManifestVersions.mjs
import { readdirSync, readFileSync } from 'node:fs';
import { join, relative } from 'node:path';
import { fileURLToPath } from 'node:url';
import { programVersion } from './programVersion.mjs';

const root = fileURLToPath(new URL('../..', import.meta.url));

// What is installed or built, never a manifest of this project.
function skipped(name, path) {
  const at = relative(root, path);
  return name === 'node_modules' || name.startsWith('.') || /^build[^/]*$/.test(at) || at === 'web/dist';
}

function manifestsIn(folder) {
  return readdirSync(folder, { withFileTypes: true }).flatMap((entry) => {
    const path = join(folder, entry.name);
    if (entry.isDirectory()) return skipped(entry.name, path) ? [] : manifestsIn(path);
    return entry.name === 'package.json' || entry.name === 'package-lock.json' ? [path] : [];
  });
}

/** Each version a manifest names, with where: a lock's own packages (not what it installs) included. */
function versionsOf(path) {
  const manifest = JSON.parse(readFileSync(path, 'utf8'));
  const where = relative(root, path);
  if (!path.endsWith('package-lock.json')) return manifest.version === undefined ? [] : [{ where, version: manifest.version }];
  const own = [{ key: '', entry: manifest }, ...Object.entries(manifest.packages ?? {}).map(([key, entry]) => ({ key, entry }))];
  return own
    .filter(({ key, entry }) => !key.split('/').includes('node_modules') && entry?.version !== undefined)
    .map(({ key, entry }) => ({ where: key ? `${where} (${key})` : where, version: entry.version }));
}

const expected = programVersion();
const found = manifestsIn(root).flatMap(versionsOf);
const wrong = found.filter(({ version }) => version !== expected);
for (const { where, version } of wrong) console.log(`${where}: version ${version}, the project line says ${expected}`);
console.log(`${found.length} manifest versions read, ${wrong.length} differ from ${expected}`);
process.exitCode = wrong.length === 0 && found.length > 0 ? 0 : 1;
