// Prints every failed test named in the run's Vitest reports and CTest logs,
// one line each, so the last lines of a run say what broke.
// Usage: node scripts/lib/failures.js <results folder>
const fs = require('node:fs');
const path = require('node:path');

const folder = process.argv[2];
const lines = [];
for (const name of fs.readdirSync(folder).sort()) {
  const file = path.join(folder, name);
  if (name.endsWith('.json')) {
    let report;
    try { report = JSON.parse(fs.readFileSync(file, 'utf8')); } catch { continue; }
    for (const suite of report.testResults ?? []) {
      const failed = (suite.assertionResults ?? []).filter((t) => t.status === 'failed');
      for (const test of failed) {
        const reason = (test.failureMessages?.[0] ?? '').split('\n')[0].slice(0, 300);
        lines.push(`${path.basename(suite.name)}: ${test.fullName}\n    ${reason}`);
      }
      // A file that failed outside any test (import error, hook) has no failed case.
      if (suite.status === 'failed' && failed.length === 0) {
        lines.push(`${path.basename(suite.name)}: ${(suite.message ?? '').split('\n')[0].slice(0, 300)}`);
      }
    }
  } else if (name.endsWith('.log')) {
    for (const line of fs.readFileSync(file, 'utf8').split('\n')) {
      const match = /Test\s+#\d+: (\S+) .*\*\*\*(Failed|Timeout|Exception)/.exec(line);
      if (match) lines.push(`${name}: ${match[1]} (${match[2]})`);
    }
  }
}
if (lines.length > 0) {
  console.log('failed tests:');
  for (const line of lines) console.log(`  ${line}`);
}
