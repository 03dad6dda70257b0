import { describe, expect, it } from 'vitest';
import { dictionary, dictionaryNamespaces } from './dictionary';
import { isPluralEntry } from './plural';
import { formatMessage, toIntlLocale } from './translate';
import type { MessageEntry, MessageParams } from './types';

// The parameter names an entry uses: the placeholders of a text, or the names
// a function entry reads from its parameters.
function parameterNames(entry: MessageEntry): string[] {
  if (isPluralEntry(entry)) return [...new Set(['count', ...Object.values(entry.plural).flatMap((form) => parameterNames(form))])].sort();
  if (typeof entry === 'string') {
    return [...new Set([...entry.matchAll(/\{(\w+)\}/g)].map((match) => match[1] ?? ''))].sort();
  }
  const read = new Set<string>();
  const probe = new Proxy({} as MessageParams, {
    get(_target, name) {
      if (typeof name === 'string') read.add(name);
      return undefined;
    },
  });
  entry(probe);
  return [...read].sort();
}

const keys = (locale: 'en' | 'tr') => Object.keys(dictionary[locale]).sort();

describe('dictionary', () => {
  it('holds the same keys in English and Turkish', () => {
    expect(keys('tr')).toEqual(keys('en'));
  });

  it('uses the same parameters in both languages', () => {
    const mismatched = keys('en').filter((key) => {
      const en = dictionary.en[key as keyof typeof dictionary.en];
      const tr = dictionary.tr[key as keyof typeof dictionary.tr];
      return parameterNames(en).join() !== parameterNames(tr).join();
    });
    expect(mismatched).toEqual([]);
  });

  it('has a text for every entry, also without parameters', () => {
    for (const locale of ['en', 'tr'] as const) {
      for (const [key, entry] of Object.entries(dictionary[locale])) {
        const text = formatMessage(entry, {}, locale);
        expect(text.trim(), `${locale} ${key}`).not.toBe('');
      }
    }
  });

  it('keeps every key in the file of its namespace', () => {
    for (const locale of ['en', 'tr'] as const) {
      for (const [namespace, entries] of Object.entries(dictionaryNamespaces[locale])) {
        for (const key of Object.keys(entries)) expect(key.startsWith(`${namespace}.`), key).toBe(true);
      }
    }
  });

  it.each([
    ['common', 25],
    ['app', 52],
    ['login', 44],
    ['errors', 94],
    ['presence', 6],
    ['externalLink', 7],
    ['serverPermissions', 50],
    ['notifications', 30],
    ['signalr', 3],
  ] as const)('completes the core namespace %s (%i keys)', (namespace, count) => {
    expect(Object.keys(dictionaryNamespaces.en[namespace])).toHaveLength(count);
  });

  it('holds a text for each of the 91 API error codes', () => {
    const codes = keys('en').filter((key) => key.startsWith('errors.api.'));
    expect(codes).toHaveLength(91);
    expect(new Set(codes.map((key) => key.split('.')[2]))).toEqual(
      new Set(['auth', 'invites', 'messages', 'voice', 'moderation', 'emojis', 'request']),
    );
    // Only texts filled from the error's metadata take parameters.
    const fromMetadata: Record<string, string[]> = {};
    for (const key of codes) expect(parameterNames(dictionary.en[key as keyof typeof dictionary.en]), key).toEqual(fromMetadata[key] ?? []);
  });

  it('gives every text with a count the plural forms of its language', () => {
    // A count is the `count` parameter or one named for what it counts (`activeCount`).
    const countsSomething = (entry: MessageEntry) => parameterNames(entry).some((name) => name === 'count' || name.endsWith('Count'));
    const wanting = (['en', 'tr'] as const).flatMap((locale) => {
      const categories = new Intl.PluralRules(toIntlLocale(locale)).resolvedOptions().pluralCategories;
      return Object.entries(dictionary[locale] as Record<string, MessageEntry>)
        .filter(([, entry]) => countsSomething(entry))
        .filter(([, entry]) => !isPluralEntry(entry) || categories.some((category) => entry.plural[category] === undefined))
        .map(([key]) => `${locale}: ${key}`);
    });
    expect(wanting).toEqual([]);
  });
});
