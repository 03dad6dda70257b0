// Lists the end-to-end files for the test command's pool of jobs, each with
// the kind of job it needs:
// "browser": Chromium against a local service on a free port, nothing else
// of the machine's.
// "machine": a file whose code, or the code of an e2e support module it imports,
// names what there is one of per machine (the display, a D-Bus session,
// xdotool, the fixed port 5080 the shell's build talks to); such a file needs
// a network namespace and a display of its own to run beside others.
// Prints one "<kind> <seconds> <absolute path>" line per file, the slowest
// first: the seconds are the last run's on this machine where given (a JSON
// file of path -> ms), else those of the tree's own record of a run
// (e2e-durations.json beside this script, by file name), so that on a fresh
// clone the long files still start first and the pool ends evenly.
// Usage: node scripts/lib/e2e-jobs.js <e2e folder> [durations.json]
const fs = require('node:fs');
const path = require('node:path');

const folder = path.resolve(process.argv[2] ?? 'tests/e2e');
const machineWide = /\b5080\b|\bDISPLAY\b|dbus|DBUS|xdotool/;
const relativeImport = /(?:from|import)\s*\(?\s*['"](\.{1,2}\/[^'"]+)['"]/g;

function resolveImport(from, specifier) {
  const base = path.resolve(path.dirname(from), specifier);
  for (const candidate of [base, `${base}.ts`, `${base}.tsx`, `${base}.js`, `${base}.mts`, path.join(base, 'index.ts')]) {
    if (fs.existsSync(candidate) && fs.statSync(candidate).isFile()) return candidate;
  }
  return null;
}

/** Whether the file or a module of the e2e folder that it imports (at any depth) is machine-wide. */
function usesMachine(file, seen = new Set()) {
  if (seen.has(file) || !file.startsWith(folder + path.sep)) return false;
  seen.add(file);
  const text = fs.readFileSync(file, 'utf8');
  if (machineWide.test(text)) return true;
  for (const match of text.matchAll(relativeImport)) {
    const target = resolveImport(file, match[1]);
    if (target && usesMachine(target, seen)) return true;
  }
  return false;
}

function testFiles(folder) {
  return fs.readdirSync(folder, { withFileTypes: true }).flatMap((entry) => {
    const full = path.join(folder, entry.name);
    if (entry.isDirectory()) return entry.name === 'node_modules' ? [] : testFiles(full);
    return entry.name.endsWith('.test.ts') ? [full] : [];
  });
}

function readTimes(file) {
  try {
    return JSON.parse(fs.readFileSync(file, 'utf8'));
  } catch {
    return {};
  }
}

const measured = readTimes(process.argv[3] ?? '');
const recorded = readTimes(path.join(__dirname, 'e2e-durations.json'));
const msOf = (file) => measured[file] ?? recorded[path.basename(file)] ?? 0;
const files = testFiles(folder).sort((a, b) => msOf(b) - msOf(a) || a.localeCompare(b));
for (const file of files) console.log(`${usesMachine(file) ? 'machine' : 'browser'} ${Math.round(msOf(file) / 1000)} ${file}`);
