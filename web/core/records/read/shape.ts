// Reading a record the service sent against the shape the client expects.
// A reader gives back a fresh record holding only the fields it knows. Each
// record names, beside its fields, those it cannot be read without: a wrong
// value there throws `RecordMismatch`, so the record never reaches a store or
// a screen. A wrong value in any other field is mended: it reads as if the
// field were missing (null, an empty list, a default, or left out), and the
// record is kept. An entry of a list that does not fit is left out.

/** A field of a record the service sent is not of the shape the client reads. */
export class RecordMismatch extends Error {
  constructor(
    readonly path: string,
    readonly expected: string,
  ) {
    super(`${path || 'the record'} is not ${expected}`);
    this.name = 'RecordMismatch';
  }
}

/** Reads a value found at `path` (for the message of a mismatch). */
export type Reader<T> = (value: unknown, path: string) => T;

type Fields = Record<string, unknown>;

/**
 * What a reader is made of, kept beside it so that tests can vary every field
 * of every record (a new reader or field joins them by itself).
 */
export interface ReaderNote {
  /** A value the reader takes as it is. */
  sample: unknown;
  /** A record's fields, and those it cannot be read without. */
  fields?: Readonly<Record<string, Reader<unknown>>>;
  unreadableWithout?: ReadonlySet<string>;
  /** A list's entry, and whether an entry that does not fit is left out (otherwise the list does not fit). */
  entry?: Reader<unknown>;
  leavesOutBadEntries?: boolean;
  /** The reader that a wrapper (a default, null, a missing field) hands a present value to. */
  inner?: Reader<unknown>;
}

const notes = new WeakMap<Reader<unknown>, ReaderNote>();

export function readerNote(reader: Reader<unknown>): ReaderNote | undefined {
  return notes.get(reader);
}

/** The reader, with what it is made of written beside it. */
export function noted<R extends Reader<unknown>>(reader: R, note: ReaderNote): R {
  notes.set(reader, note);
  return reader;
}

function sampleOf(reader: Reader<unknown>): unknown {
  return notes.get(reader)?.sample;
}

/** A wrapper's note: the sample and the make-up of the reader it wraps. */
function wrapping<R extends Reader<unknown>>(wrapper: R, inner: Reader<unknown>): R {
  return noted(wrapper, { sample: sampleOf(inner), inner });
}

export function isFields(value: unknown): value is Fields {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

export const text: Reader<string> = noted(
  (value, path) => {
    if (typeof value !== 'string') throw new RecordMismatch(path, 'a text');
    return value;
  },
  { sample: 'words' },
);

/** An identifier: a text that is not empty. */
export const id: Reader<string> = noted(
  (value, path) => {
    if (typeof value !== 'string' || value === '') throw new RecordMismatch(path, 'an id');
    return value;
  },
  { sample: '3f2c9b1e-5d4a-4e8f-9a6b-1c2d3e4f5a6b' },
);

/** A point in time: a text a date can be read from (formatters throw on an invalid date). */
export const time: Reader<string> = noted(
  (value, path) => {
    if (typeof value !== 'string' || Number.isNaN(Date.parse(value))) throw new RecordMismatch(path, 'a time');
    return value;
  },
  { sample: '2026-01-02T03:04:05.000Z' },
);

export const flag: Reader<boolean> = noted(
  (value, path) => {
    if (typeof value !== 'boolean') throw new RecordMismatch(path, 'true or false');
    return value;
  },
  { sample: true },
);

/** A count, size or position: a whole number from 0 up to the largest one kept exactly (1e21 is no count). */
export function isCount(value: unknown): value is number {
  return typeof value === 'number' && Number.isSafeInteger(value) && value >= 0;
}

export const count: Reader<number> = noted(
  (value, path) => {
    if (!isCount(value)) throw new RecordMismatch(path, 'a count');
    return value;
  },
  { sample: 3 },
);

/** One of the given texts. */
export function oneOf<T extends string>(values: readonly T[]): Reader<T> {
  return noted(
    (value, path) => {
      if (typeof value !== 'string' || !(values as readonly string[]).includes(value)) {
        throw new RecordMismatch(path, `one of ${values.join(', ')}`);
      }
      return value as T;
    },
    { sample: values[0] },
  );
}

/** A text, read as `fallback` when it is anything else (presence, say). */
export function textOr<T extends string>(values: readonly T[], fallback: T): Reader<T> {
  return noted((value) => (typeof value === 'string' && (values as readonly string[]).includes(value) ? (value as T) : fallback), {
    sample: values[0],
  });
}

/** A value or null; a missing one reads as null. */
export function orNull<T>(read: Reader<T>): Reader<T | null> {
  return wrapping((value, path) => (value === null || value === undefined ? null : read(value, path)), read);
}

/** A field that must be sent, as a value or as null. */
export function nullOr<T>(read: Reader<T>): Reader<T | null> {
  return wrapping((value, path) => (value === null ? null : read(value, path)), read);
}

/** The path of a record's field, for the message of a mismatch. */
export function fieldPath(path: string, key: string): string {
  return path ? `${path}.${key}` : key;
}

/** A field that may be missing; it stays missing. */
export function optional<T>(read: Reader<T>): Reader<T | undefined> {
  return wrapping((value, path) => (value === undefined ? undefined : read(value, path)), read);
}

/** A missing field (or null) reads as `fallback`. */
export function orElse<T>(read: Reader<T>, fallback: () => T): Reader<T> {
  return wrapping((value, path) => (value === null || value === undefined ? fallback() : read(value, path)), read);
}

/** A list whose every entry must fit. */
export function list<T>(read: Reader<T>): Reader<T[]> {
  return noted(
    (value, path) => {
      if (!Array.isArray(value)) throw new RecordMismatch(path, 'a list');
      return value.map((entry, index) => read(entry, `${path}[${index}]`));
    },
    { sample: [sampleOf(read)], entry: read, leavesOutBadEntries: false },
  );
}

/** A list that a missing field (or null) leaves empty; an entry that does not fit is left out (and logged). */
export function listOrEmpty<T>(read: Reader<T>, what = 'entry'): Reader<T[]> {
  return orElse(entries(read, what), () => []);
}

/** The texts of a list, without the entries that are not texts of the given set. */
export function knownTexts<T extends string>(values: readonly T[]): Reader<T[]> {
  return noted(
    (value, path) => {
      if (value === undefined || value === null) return [];
      if (!Array.isArray(value)) throw new RecordMismatch(path, 'a list');
      return value.filter((entry): entry is T => typeof entry === 'string' && (values as readonly string[]).includes(entry));
    },
    { sample: [values[0]] },
  );
}

type Shape<T> = { [K in keyof T]-?: Reader<T[K]> };

// A person's shown name and their handle, in the records that carry both.
const nameAndHandle = [
  ['displayName', 'username'],
  ['authorDisplayName', 'authorUsername'],
] as const;

/** A blank shown name reads as the handle, so nobody is listed without a name. */
function nameOrHandle(result: Fields): void {
  for (const [name, handle] of nameAndHandle) {
    const shown = result[name];
    const fallback = result[handle];
    if (typeof shown === 'string' && shown.trim() === '' && typeof fallback === 'string' && fallback !== '') result[name] = fallback;
  }
}

/** Which fields a record cannot be read without; every field when not said. */
export interface RecordNotes<T> {
  unreadableWithout: readonly (keyof T & string)[];
}

/** Reads a field; a wrong value in a field the record can do without reads as if it were missing. */
function readField(read: Reader<unknown>, value: unknown, path: string, mendable: boolean): unknown {
  if (!mendable || value === undefined) return read(value, path);
  try {
    return read(value, path);
  } catch (error) {
    if (!(error instanceof RecordMismatch)) throw error;
    console.warn(`[records] mended ${error.message}`);
    return read(undefined, path);
  }
}

/**
 * A record of the given fields. The result holds those fields only (a field
 * read as missing is left out), whatever else the service sent.
 */
export function record<T>(shape: Shape<T>, recordNotes?: RecordNotes<T>): Reader<T> {
  const fields = Object.entries(shape) as [string, Reader<unknown>][];
  const unreadableWithout = new Set<string>(recordNotes ? recordNotes.unreadableWithout : fields.map(([key]) => key));
  const sample: Fields = {};
  for (const [key, read] of fields) if (sampleOf(read) !== undefined) sample[key] = sampleOf(read);
  return noted(
    (value, path) => {
      if (!isFields(value)) throw new RecordMismatch(path, 'a record');
      const result: Fields = {};
      for (const [key, read] of fields) {
        const field = readField(read, Object.hasOwn(value, key) ? value[key] : undefined, fieldPath(path, key), !unreadableWithout.has(key));
        if (field !== undefined) result[key] = field;
      }
      nameOrHandle(result);
      return result as T;
    },
    { sample, fields: shape as Record<string, Reader<unknown>>, unreadableWithout },
  );
}

/** Logs a record that was left out; the rest of what arrived is kept. */
function reportDropped(what: string, error: unknown, value: unknown): void {
  const reason = error instanceof RecordMismatch ? error.message : String(error);
  console.warn(`[records] dropped ${what}: ${reason}`, value);
}

/** Reads a record; one that does not fit is logged and gives null. */
export function readOrDrop<T>(read: Reader<T>, what: string, value: unknown): T | null {
  try {
    return read(value, '');
  } catch (error) {
    if (!(error instanceof RecordMismatch)) throw error;
    reportDropped(what, error, value);
    return null;
  }
}

/**
 * A list answer whose entries that do not fit are dropped (and logged), so one
 * bad entry does not cost the others. Anything but a list does not fit.
 */
export function entries<T>(read: Reader<T>, what: string): Reader<T[]> {
  return noted(
    (value, path) => {
      if (!Array.isArray(value)) throw new RecordMismatch(path, 'a list');
      const kept: T[] = [];
      value.forEach((entry, index) => {
        try {
          kept.push(read(entry, `${path}[${index}]`));
        } catch (error) {
          if (!(error instanceof RecordMismatch)) throw error;
          reportDropped(what, error, entry);
        }
      });
      return kept;
    },
    { sample: [sampleOf(read)], entry: read, leavesOutBadEntries: true },
  );
}

/** Reads a whole answer: one that does not fit throws, so the caller handles it as a failed request. */
export function readAnswer<T>(read: Reader<T>, value: unknown): T {
  return read(value, '');
}
