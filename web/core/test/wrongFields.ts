// Every field of a reader's records, to any depth, with each kind of wrong
// value, and what the reader's notes say becomes of the record: kept (the
// field mended, or the entry holding it left out) or unreadable. The readers
// write down what they need beside them (`record(shape, { unreadableWithout })`),
// so a new reader or field joins the cases by itself.
import { readerNote, RecordMismatch, type Reader } from '../records';

const wrongValues: readonly (readonly [kind: string, value: unknown])[] = [
  ['a fraction', 2.5],
  ['a negative number', -5],
  ['a text for a number', '7'],
  ['a number for a text', 42],
  ['null', null],
  ['a number too large to be exact', 2 ** 53 + 1],
];

type FieldPath = (string | number)[];

interface WrongFieldCase {
  path: FieldPath;
  kind: string;
  value: unknown;
  /** The record is read, without the wrong value; otherwise it cannot be read. */
  kept: boolean;
}

function same(a: unknown, b: unknown): boolean {
  return JSON.stringify(a) === JSON.stringify(b);
}

/** The reader a wrapper (a default, null, a missing field) hands a present value to. */
function unwrapped(reader: Reader<unknown>): Reader<unknown> {
  let inner = reader;
  while (readerNote(inner)?.inner) inner = readerNote(inner)!.inner!;
  return inner;
}

/**
 * Whether a value is of the wrong kind for the field, whatever its reader
 * does with it: a field read as a number is a count, size or position (a whole
 * number from 0 up to the largest one kept exactly); one read as a text takes
 * no number; a record or list takes neither. Null is wrong only where the
 * reader refuses it (the field is not one that may be null).
 */
function wrongKind(reader: Reader<unknown>, value: unknown): boolean {
  const sample = readerNote(unwrapped(reader))?.sample;
  if (value === null || sample === undefined || sample === null) return false;
  if (typeof sample === 'number') return !(typeof value === 'number' && Number.isSafeInteger(value) && value >= 0);
  return typeof value !== typeof sample;
}

function takes(reader: Reader<unknown>, value: unknown): { read: boolean; asIs: boolean } {
  try {
    return { read: true, asIs: same(reader(value, ''), value) };
  } catch {
    return { read: false, asIs: false };
  }
}

function collect(reader: Reader<unknown>, prefix: FieldPath, keptIfUnreadable: boolean, cases: WrongFieldCase[]): void {
  const note = readerNote(unwrapped(reader));
  if (!note) throw new Error(`no note beside the reader at ${prefix.join('.') || 'the top'}`);
  if (note.fields) {
    for (const [key, field] of Object.entries(note.fields)) {
      const mends = !note.unreadableWithout!.has(key);
      for (const [kind, value] of wrongValues) {
        const taken = takes(field, value);
        // A value the field takes as it is is no wrong value for it, unless it is of the wrong kind.
        if (taken.asIs && !wrongKind(field, value)) continue;
        cases.push({ path: [...prefix, key], kind, value, kept: taken.read || mends || keptIfUnreadable });
      }
      collect(field, [...prefix, key], mends || keptIfUnreadable, cases);
    }
  } else if (note.entry) {
    collect(note.entry, [...prefix, 0], note.leavesOutBadEntries! || keptIfUnreadable, cases);
  }
}

/** A record the reader takes as it is. */
export function sampleFor(reader: Reader<unknown>): unknown {
  return readerNote(reader)?.sample;
}

export function wrongFieldCases(reader: Reader<unknown>): WrongFieldCase[] {
  const cases: WrongFieldCase[] = [];
  collect(reader, [], false, cases);
  return cases;
}

/** A copy of `value` with `path` set to `to`. */
export function withValueAt(value: unknown, path: FieldPath, to: unknown): unknown {
  if (path.length === 0) return to;
  const copy = (Array.isArray(value) ? [...value] : { ...(value as object) }) as Record<string | number, unknown>;
  const [head, ...rest] = path;
  copy[head!] = withValueAt(copy[head!], rest, to);
  return copy;
}

function valueAt(value: unknown, path: FieldPath): unknown {
  return path.reduce<unknown>((at, key) => (at === null || typeof at !== 'object' ? undefined : (at as Record<string | number, unknown>)[key]), value);
}

/** Whether a value appears anywhere in a record (nulls and texts of a record are its own business). */
export function holds(record: unknown, value: unknown): boolean {
  if (same(record, value)) return true;
  if (record === null || typeof record !== 'object') return false;
  return Object.values(record).some((entry) => holds(entry, value));
}

/**
 * What the reader does with each wrong field, as lines of "path, kind: outcome",
 * beside what its notes say it does; a kept record that still holds the wrong
 * value, or changed in another field, says so.
 */
export function wrongFieldOutcomes(read: Reader<unknown>): { done: string[]; noted: string[] } {
  const done: string[] = [];
  const noted: string[] = [];
  const sample = sampleFor(read);
  const readSample = read(sample, '');
  for (const { path, kind, value, kept } of wrongFieldCases(read)) {
    const line = `${path.join('.')}, ${kind}: `;
    noted.push(line + (kept ? 'kept' : 'unreadable'));
    let result: unknown;
    try {
      result = read(withValueAt(sample, path, value), '');
    } catch (error) {
      done.push(line + (error instanceof RecordMismatch ? 'unreadable' : `failed (${String(error)})`));
      continue;
    }
    const [top] = path;
    const stillHeld = same(valueAt(result, path), value) || (typeof value === 'number' && holds(result, value));
    const otherFieldsChanged = !same(withValueAt(result, [top!], undefined), withValueAt(readSample, [top!], undefined));
    done.push(line + (stillHeld ? 'kept with the wrong value' : otherFieldsChanged ? 'kept with other fields changed' : 'kept'));
  }
  return { done, noted };
}
