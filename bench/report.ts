// One table of every benchmark's figures, from the files bench/run.sh
// collected: the client benchmark's rows, the message list's and the voice
// benchmark's figures and the C++ benchmarks' JSON and their own preamble lines.
import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';

import type { Figure } from './client/figures';

const folder = process.argv[2];
if (!folder) throw new Error('usage: report.ts <folder of collected figures>');
const rows: Figure[] = [];
const read = (name: string) => (existsSync(join(folder, name)) ? readFileSync(join(folder, name), 'utf8') : null);

const client = read('client.json');
if (client) rows.push(...(JSON.parse(client) as Figure[]));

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
  ['Message list', 'message-list'],
  ['Voice', 'voice'],
] as const) {
  const figures = read(`${name}.json`);
  if (!figures?.trim()) continue;
  for (const [figure, value] of Object.entries(JSON.parse(figures) as Record<string, string>)) rows.push({ section, name: figure, value });
}

const widths = {
  section: Math.max(7, ...rows.map((row) => row.section.length)),
  name: Math.max(6, ...rows.map((row) => row.name.length)),
  value: Math.max(5, ...rows.map((row) => row.value.length)),
};
const line = (section: string, name: string, value: string, goal: string) =>
  `${section.padEnd(widths.section)} | ${name.padEnd(widths.name)} | ${value.padEnd(widths.value)} | ${goal}`.trimEnd();
console.log(line('section', 'figure', 'value', 'goal'));
console.log(line('-'.repeat(widths.section), '-'.repeat(widths.name), '-'.repeat(widths.value), '----'));
for (const row of rows) console.log(line(row.section, row.name, row.value, row.goal ?? ''));
