// Figures the benchmarks hand to the report: one row each, in the order
// measured, with the goal the product aims at beside it where it has one.
import { writeFileSync } from 'node:fs';

export interface Figure {
  section: string;
  name: string;
  value: string;
  goal?: string;
}

export class Figures {
  readonly rows: Figure[] = [];

  constructor(private readonly section: string) {}

  add(name: string, value: string, goal?: string): void {
    const row: Figure = { section: this.section, name, value, ...(goal ? { goal } : {}) };
    this.rows.push(row);
    console.error(`  ${name}: ${value}${goal ? `  (goal ${goal})` : ''}`);
  }

  /** Writes the rows as JSON where the report reads them. */
  save(path: string): void {
    writeFileSync(path, JSON.stringify(this.rows));
  }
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

export const ms = (value: number) => `${Math.round(value)} ms`;
export const mib = (bytes: number) => `${(bytes / 1_048_576).toFixed(0)} MiB`;
export const kb = (bytes: number) => `${(bytes / 1000).toFixed(1)} KB`;
export const ratio = (value: number) => `${value.toFixed(2)}×`;
export const percent = (value: number) => `${value >= 0 ? '+' : ''}${value.toFixed(1)} %`;
export const spreadText = (values: readonly number[], unit = ms) => {
  const { median, min, max } = spread(values);
  return `${unit(median)} (min ${unit(min)}, max ${unit(max)}, n=${values.length})`;
};
