// Copy-on-write helpers of the stores. Each gives back its input itself when
// nothing changed, so observers that compare by identity see no change.

/** Maps keyed by id are plain objects; an absent key reads as absent. */
export type IdMap<T> = Record<string, T>;

/**
 * The key of what is kept about a message: its place (a channel or a
 * conversation) and its id, so an event that names another place never
 * reaches it.
 */
export function placedKey(placeId: string, messageId: string): string {
  return `${placeId}\u0000${messageId}`;
}

/** The given fields without the ones left undefined (absent from a partial). */
export function definedFields<T extends object>(partial: T): Partial<T> {
  const result: Partial<T> = {};
  for (const [key, value] of Object.entries(partial)) {
    if (value !== undefined) (result as Record<string, unknown>)[key] = value;
  }
  return result;
}

/**
 * Takes each field whose new value is neither null nor absent; keeps the old
 * value otherwise. Used where a profile event may carry gaps.
 */
export function keepOldFields<T extends object>(target: T, changes: object): T {
  let result = target;
  for (const [key, value] of Object.entries(changes)) {
    if (value === null || value === undefined) continue;
    if ((result as Record<string, unknown>)[key] === value) continue;
    if (result === target) result = { ...target };
    (result as Record<string, unknown>)[key] = value;
  }
  return result;
}

/** A shallow merge that keeps the record itself when every field already has its value. */
export function mergeFields<T extends object>(target: T, changes: Partial<T>): T {
  const entries = Object.entries(changes);
  if (entries.every(([key, value]) => (target as Record<string, unknown>)[key] === value)) return target;
  return { ...target, ...changes };
}

/** The list with `update` applied to each matching entry; the list itself when no entry changed. */
export function mapWhere<T>(list: readonly T[], match: (item: T) => boolean, update: (item: T) => T): T[] {
  let result: T[] | null = null;
  list.forEach((item, index) => {
    if (!match(item)) return;
    const next = update(item);
    if (next === item) return;
    if (!result) result = list.slice();
    result[index] = next;
  });
  return result ?? (list as T[]);
}

/** The list without the matching entries; the list itself when none matched. */
export function removeWhere<T>(list: readonly T[], match: (item: T) => boolean): T[] {
  return list.some(match) ? list.filter((item) => !match(item)) : (list as T[]);
}

/** The map with `update` applied to every value; the map itself when no value changed. */
export function mapValues<T>(map: IdMap<T>, update: (value: T, key: string) => T): IdMap<T> {
  let result: IdMap<T> | null = null;
  for (const [key, value] of Object.entries(map)) {
    const next = update(value, key);
    if (next === value) continue;
    if (!result) result = { ...map };
    result[key] = next;
  }
  return result ?? map;
}

/** The map with the key's value updated when the key is present; the map itself otherwise or when unchanged. */
export function updateKey<T>(map: IdMap<T>, key: string, update: (value: T) => T): IdMap<T> {
  if (!Object.hasOwn(map, key)) return map;
  const value = map[key] as T;
  const next = update(value);
  return next === value ? map : { ...map, [key]: next };
}

/** The map with the key set. */
export function setKey<T>(map: IdMap<T>, key: string, value: T): IdMap<T> {
  return { ...map, [key]: value };
}

/** The map without the key; the map itself when the key is absent. */
export function omitKey<T>(map: IdMap<T>, key: string): IdMap<T> {
  if (!Object.hasOwn(map, key)) return map;
  const result = { ...map };
  delete result[key];
  return result;
}

/** The list of a key, an absent one counting as empty. */
export function listOf<T>(map: IdMap<T[]>, key: string): T[] {
  return Object.hasOwn(map, key) ? (map[key] as T[]) : [];
}

/** A map of the list by each entry's id; a later entry with the same id wins. */
export function byId<T extends { id: string }>(list: readonly T[]): IdMap<T> {
  const result: IdMap<T> = {};
  for (const item of list) result[item.id] = item;
  return result;
}
