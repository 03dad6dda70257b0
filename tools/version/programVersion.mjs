// The program's version has one source, the project line of the top-level
// CMakeLists.txt; the web client's build and the local service read it here.
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';

const cmakeLists = fileURLToPath(new URL('../../CMakeLists.txt', import.meta.url));

/** The version of `project(quorvel VERSION x.y.z ...)`. */
export function programVersion() {
  const match = /project\(\s*quorvel\s+VERSION\s+([0-9]+\.[0-9]+\.[0-9]+)/.exec(readFileSync(cmakeLists, 'utf8'));
  if (!match) throw new Error(`no project version in ${cmakeLists}`);
  return match[1];
}
