// Figures the benchmarks hand to the report: one row each, in the order
// measured, with the goal the product aims at beside it where it has one.
// Each row is written out the moment it is measured (one JSON line in
// QUORVEL_BENCH_OUT), so a benchmark that dies later keeps what it had.
import { appendFileSync } from 'node:fs';

export interface Figure {
  section: string;
  name: string;
  value: string;
  goal?: string;
}

/** Parts named here throw as they start, to see the others report on (QUORVEL_BENCH_FAIL=startup,traffic). */
const failing = new Set((process.env.QUORVEL_BENCH_FAIL ?? '').split(',').map((name) => name.trim()).filter(Boolean));

export class Figures {
  readonly rows: Figure[] = [];

  constructor(
    private readonly section: string,
    private readonly out = process.env.QUORVEL_BENCH_OUT,
  ) {}

  add(name: string, value: string, goal?: string): void {
    const row: Figure = { section: this.section, name, value, ...(goal ? { goal } : {}) };
    this.rows.push(row);
    if (this.out) appendFileSync(this.out, `${JSON.stringify(row)}\n`);
    console.error(`  ${name}: ${value}${goal ? `  (goal ${goal})` : ''}`);
  }

  /**
   * Runs one part of a benchmark. A part that fails leaves a row saying so
   * beside the figures it measured before it failed, and the next part runs.
   */
  async part(name: string, run: () => Promise<void> | void): Promise<boolean> {
    try {
      if (failing.has(name)) throw new Error(`made to fail (QUORVEL_BENCH_FAIL=${name})`);
      await run();
      return true;
    } catch (error) {
      this.add(`${name}: failed`, firstLine(error));
      return false;
    }
  }
}

export const firstLine = (error: unknown) => String(error instanceof Error ? error.message : error).split('\n')[0]!.slice(0, 160);

/** The rows of a file of JSON lines; a line cut short by a dying writer is skipped. */
export function parseFigureLines(text: string): Figure[] {
  return text.split('\n').flatMap((line) => {
    if (!line.trim()) return [];
    try {
      return [JSON.parse(line) as Figure];
    } catch {
      return [];
    }
  });
}

export interface Spread {
  median: number;
  min: number;
  max: number;
}

export function spread(values: readonly number[]): Spread {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  const median = sorted.length % 2 ? sorted[middle]! : (sorted[middle - 1]! + sorted[middle]!) / 2;
  return { median, min: sorted[0]!, max: sorted.at(-1)! };
}

export const percentile = (values: readonly number[], share: number) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor(sorted.length * share))]!;
};

export const ms = (value: number) => `${Math.round(value)} ms`;
export const mib = (bytes: number) => `${(bytes / 1_048_576).toFixed(0)} MiB`;
export const kb = (bytes: number) => `${(bytes / 1000).toFixed(1)} KB`;
export const ratio = (value: number) => `${value.toFixed(2)}×`;
export const percent = (value: number) => `${value >= 0 ? '+' : ''}${value.toFixed(1)} %`;
export const spreadText = (values: readonly number[], unit = ms) => {
  if (values.length === 0) return 'not measured (no run finished)';
  const { median, min, max } = spread(values);
  return `${unit(median)} (min ${unit(min)}, max ${unit(max)}, n=${values.length})`;
};
