// One table of every benchmark's figures, from the files bench/run.sh
// collected: the rows the client and message-list benchmarks wrote as they
// measured, the voice benchmark's figures and the C++ benchmarks' JSON and
// their own preamble lines. With QUORVEL_BENCH_README=1 the table also
// replaces bench/README.md's figures block, so what it shows is a run's.
import { existsSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

import { parseFigureLines, type Figure } from './client/figures';

const folder = process.argv[2];
if (!folder) throw new Error('usage: report.ts <folder of collected figures>');
const rows: Figure[] = [];
const read = (name: string) => (existsSync(join(folder, name)) ? readFileSync(join(folder, name), 'utf8') : null);

const measured = parseFigureLines(read('rows.jsonl') ?? '');
// The machine's rows first, the failures last, the rest as measured.
rows.push(...measured.filter((row) => row.section === 'Machine' && !row.name.endsWith('at the end')));
rows.push(...measured.filter((row) => row.section !== 'Machine' && row.section !== 'Failed'));

interface GoogleBenchmark {
  name: string;
  real_time: number;
  time_unit: string;
  bytes_per_second?: number;
  items_per_second?: number;
}

for (const [section, name] of [
  ['Bridge', 'bridge'],
  ['Assets', 'assets'],
] as const) {
  // Lines such as "embedded store: 23 files, ..." the benchmark prints before its table.
  for (const line of (read(`${name}.txt`) ?? '').split('\n')) {
    // A line of JSON ("name": value,) or of text (name: value).
    const match = /^\s*"?([^":]{3,60})"?:\s+(.+?),?$/.exec(line);
    if (match && !/^(Run on|Load Average|CPU Caches|\*\*\*WARNING)/.test(match[1]!)) {
      const value = match[2]!.trim();
      rows.push({ section, name: match[1]!.trim(), value: /^-?\d+\.\d{3,}$/.test(value) ? Number(value).toFixed(1) : value });
    }
  }
  const json = read(`${name}.json`);
  if (!json) continue;
  for (const benchmark of (JSON.parse(json) as { benchmarks: GoogleBenchmark[] }).benchmarks) {
    const rate = benchmark.bytes_per_second
      ? `, ${(benchmark.bytes_per_second / 1_048_576).toFixed(0)} MiB/s`
      : benchmark.items_per_second
        ? `, ${benchmark.items_per_second.toFixed(0)}/s`
        : '';
    rows.push({ section, name: benchmark.name, value: `${benchmark.real_time.toFixed(benchmark.real_time < 10 ? 2 : 0)} ${benchmark.time_unit}${rate}` });
  }
}

// Benchmarks whose last line is one JSON object of figure → value.
for (const [section, name] of [
  ['Voice', 'voice'],
] as const) {
  const figures = read(`${name}.json`);
  if (!figures?.trim()) continue;
  try {
    for (const [figure, value] of Object.entries(JSON.parse(figures) as Record<string, string>)) rows.push({ section, name: figure, value });
  } catch {
    rows.push({ section, name: 'figures', value: 'unreadable (the benchmark ended early)' });
  }
}
rows.push(...measured.filter((row) => row.section === 'Machine' && row.name.endsWith('at the end')));
rows.push(...measured.filter((row) => row.section === 'Failed'));

const widths = {
  section: Math.max(7, ...rows.map((row) => row.section.length)),
  name: Math.max(6, ...rows.map((row) => row.name.length)),
  value: Math.max(5, ...rows.map((row) => row.value.length)),
};
const line = (section: string, name: string, value: string, goal: string) =>
  `${section.padEnd(widths.section)} | ${name.padEnd(widths.name)} | ${value.padEnd(widths.value)} | ${goal}`.trimEnd();
const table = [
  line('section', 'figure', 'value', 'goal'),
  line('-'.repeat(widths.section), '-'.repeat(widths.name), '-'.repeat(widths.value), '----'),
  ...rows.map((row) => line(row.section, row.name, row.value, row.goal ?? '')),
].join('\n');
console.log(table);

if (process.env.QUORVEL_BENCH_README === '1') {
  const readme = join(import.meta.dirname, 'README.md');
  const [start, end] = ['<!-- figures of the last bench/run.sh: start -->', '<!-- figures of the last bench/run.sh: end -->'];
  const text = readFileSync(readme, 'utf8');
  const from = text.indexOf(start);
  const to = text.indexOf(end);
  if (from < 0 || to < from) throw new Error(`bench/README.md has no figures block (${start} … ${end})`);
  const written = `${start}\nWritten by \`QUORVEL_BENCH_README=1 bash bench/run.sh\` on ${new Date().toISOString().slice(0, 16).replace('T', ' ')} UTC${
    process.env.QUORVEL_BENCH_ONLY ? ` (parts: ${process.env.QUORVEL_BENCH_ONLY})` : ''
  }:\n\n\`\`\`\n${table}\n\`\`\`\n${end}`;
  writeFileSync(readme, text.slice(0, from) + written + text.slice(to + end.length));
}
