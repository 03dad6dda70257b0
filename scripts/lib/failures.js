// Prints every failed test named in the run's Vitest reports and CTest logs,
// one line each, so the last lines of a run say what broke.
// Usage: node scripts/lib/failures.js <results folder>
const fs = require('node:fs');
const path = require('node:path');

const folder = process.argv[2];

// Vitest reports a test or hook that ran out of time with the stack it took
// when the test was defined, whose first line says nothing.
function failureReason(test) {
  const message = test.failureMessages?.[0] ?? '';
  if (message.startsWith('Error: STACK_TRACE_ERROR')) return `timed out after ${Math.round(test.duration ?? 0)} ms`;
  return message.split('\n')[0].slice(0, 300);
}
const lines = [];
for (const name of fs.readdirSync(folder).sort()) {
  const file = path.join(folder, name);
  if (name.endsWith('.json')) {
    let report;
    try { report = JSON.parse(fs.readFileSync(file, 'utf8')); } catch { continue; }
    for (const suite of report.testResults ?? []) {
      const failed = (suite.assertionResults ?? []).filter((t) => t.status === 'failed');
      for (const test of failed) {
        const reason = failureReason(test);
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
