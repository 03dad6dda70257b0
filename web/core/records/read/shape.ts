// Reading a record the service sent against the shape the client expects.
// A reader gives back a fresh record holding only the fields it knows, mends
// what can be mended (a missing list reads as empty, a missing "or null" field
// as null) and throws `RecordMismatch` for anything else, so a record that
// does not fit never reaches a store or a screen.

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

function isFields(value: unknown): value is Fields {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

export const text: Reader<string> = (value, path) => {
  if (typeof value !== 'string') throw new RecordMismatch(path, 'a text');
  return value;
};

/** An identifier: a text that is not empty. */
export const id: Reader<string> = (value, path) => {
  if (typeof value !== 'string' || value === '') throw new RecordMismatch(path, 'an id');
  return value;
};

/** A point in time: a text a date can be read from (formatters throw on an invalid date). */
export const time: Reader<string> = (value, path) => {
  if (typeof value !== 'string' || Number.isNaN(Date.parse(value))) throw new RecordMismatch(path, 'a time');
  return value;
};

export const flag: Reader<boolean> = (value, path) => {
  if (typeof value !== 'boolean') throw new RecordMismatch(path, 'true or false');
  return value;
};

/** A count, size or position: a whole number from 0 up to the largest one kept exactly (1e21 is no count). */
export const count: Reader<number> = (value, path) => {
  if (typeof value !== 'number' || !Number.isSafeInteger(value) || value < 0) throw new RecordMismatch(path, 'a count');
  return value;
};

/** One of the given texts. */
export function oneOf<T extends string>(values: readonly T[]): Reader<T> {
  return (value, path) => {
    if (typeof value !== 'string' || !(values as readonly string[]).includes(value)) {
      throw new RecordMismatch(path, `one of ${values.join(', ')}`);
    }
    return value as T;
  };
}

/** A text, read as `fallback` when it is anything else (presence, say). */
export function textOr<T extends string>(values: readonly T[], fallback: T): Reader<T> {
  return (value) => (typeof value === 'string' && (values as readonly string[]).includes(value) ? (value as T) : fallback);
}

/** A value or null; a missing one reads as null. */
export function orNull<T>(read: Reader<T>): Reader<T | null> {
  return (value, path) => (value === null || value === undefined ? null : read(value, path));
}

/** A field that must be sent, as a value or as null. */
export function nullOr<T>(read: Reader<T>): Reader<T | null> {
  return (value, path) => (value === null ? null : read(value, path));
}

/** The path of a record's field, for the message of a mismatch. */
export function fieldPath(path: string, key: string): string {
  return path ? `${path}.${key}` : key;
}

/** A field that may be missing; it stays missing. */
export function optional<T>(read: Reader<T>): Reader<T | undefined> {
  return (value, path) => (value === undefined ? undefined : read(value, path));
}

/** A missing field (or null) reads as `fallback`. */
export function orElse<T>(read: Reader<T>, fallback: () => T): Reader<T> {
  return (value, path) => (value === null || value === undefined ? fallback() : read(value, path));
}

/** A list whose every entry must fit. */
export function list<T>(read: Reader<T>): Reader<T[]> {
  return (value, path) => {
    if (!Array.isArray(value)) throw new RecordMismatch(path, 'a list');
    return value.map((entry, index) => read(entry, `${path}[${index}]`));
  };
}

/** A list that a missing field (or null) leaves empty. */
export function listOrEmpty<T>(read: Reader<T>): Reader<T[]> {
  return orElse(list(read), () => []);
}

/** The texts of a list, without the entries that are not texts of the given set. */
export function knownTexts<T extends string>(values: readonly T[]): Reader<T[]> {
  return (value, path) => {
    if (value === undefined || value === null) return [];
    if (!Array.isArray(value)) throw new RecordMismatch(path, 'a list');
    return value.filter((entry): entry is T => typeof entry === 'string' && (values as readonly string[]).includes(entry));
  };
}

export type Shape<T> = { [K in keyof T]-?: Reader<T[K]> };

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

/**
 * A record of the given fields. The result holds those fields only (a field
 * read as missing is left out), whatever else the service sent.
 */
export function record<T>(shape: Shape<T>): Reader<T> {
  const entries = Object.entries(shape) as [string, Reader<unknown>][];
  return (value, path) => {
    if (!isFields(value)) throw new RecordMismatch(path, 'a record');
    const result: Fields = {};
    for (const [key, read] of entries) {
      const field = read(Object.hasOwn(value, key) ? value[key] : undefined, fieldPath(path, key));
      if (field !== undefined) result[key] = field;
    }
    nameOrHandle(result);
    return result as T;
  };
}

/** Logs a record that was left out; the rest of what arrived is kept. */
export function reportDropped(what: string, error: unknown, value: unknown): void {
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
  return (value, path) => {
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
  };
}

/** Reads a whole answer: one that does not fit throws, so the caller handles it as a failed request. */
export function readAnswer<T>(read: Reader<T>, value: unknown): T {
  return read(value, '');
}
