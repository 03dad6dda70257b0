import * as enNamespaces from './locales/en';
import * as trNamespaces from './locales/tr';
import type { Locale, MessageEntry } from './types';

type KeysOf<N> = { [K in keyof N]: keyof N[K] & string }[keyof N];

/** Every key of the dictionary; an unknown key is a compile error. */
export type DictionaryKey = KeysOf<typeof enNamespaces>;

type TurkishKey = KeysOf<typeof trNamespaces>;
// Both languages list the same namespaces (each Turkish file already holds its English file's keys).
const sameNamespaces: [DictionaryKey] extends [TurkishKey]
  ? [TurkishKey] extends [DictionaryKey]
    ? true
    : never
  : never = true;
void sameNamespaces;

type LocaleDictionary = Readonly<Record<DictionaryKey, MessageEntry>>;

function assemble(namespaces: Record<string, Readonly<Record<string, MessageEntry>>>): LocaleDictionary {
  // No prototype: a key such as "constructor" must never find an inherited member.
  const merged: Record<string, MessageEntry> = Object.create(null) as Record<string, MessageEntry>;
  for (const entries of Object.values(namespaces)) Object.assign(merged, entries);
  return Object.freeze(merged) as LocaleDictionary;
}

export const dictionary: Readonly<Record<Locale, LocaleDictionary>> = Object.freeze({
  en: assemble(enNamespaces),
  tr: assemble(trNamespaces),
});

/** The namespace files of each language, for checks that walk the whole dictionary. */
export const dictionaryNamespaces = { en: enNamespaces, tr: trNamespaces } as const;

export function isDictionaryKey(key: string): key is DictionaryKey {
  return Object.hasOwn(dictionary.en, key) || Object.hasOwn(dictionary.tr, key);
}
