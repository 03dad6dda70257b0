// Sorts the end-to-end files into the lanes the test command runs them in.
// "browser": Chromium against a local service on a free port, nothing else
// of the machine's, so these files run side by side in one Vitest run.
// "machine": a file whose code, or the code of an e2e support module it imports,
// names what there is one of per machine (the display, a D-Bus session,
// xdotool, the fixed port 5080 the shell's build talks to); each such file
// runs in a network namespace and on a display of its own.
// Prints one "<lane> <absolute path>" line per file, the slowest first where
// a previous run's durations are given (a JSON file of path -> ms).
// Usage: node scripts/lib/e2e-lanes.js <e2e folder> [durations.json]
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

let durations = {};
try {
  durations = JSON.parse(fs.readFileSync(process.argv[3] ?? '', 'utf8'));
} catch {
  // no earlier run: name order
}
const files = testFiles(folder).sort((a, b) => (durations[b] ?? 0) - (durations[a] ?? 0) || a.localeCompare(b));
for (const file of files) console.log(`${usesMachine(file) ? 'machine' : 'browser'} ${file}`);
