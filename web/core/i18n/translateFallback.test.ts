import { describe, expect, it, vi } from 'vitest';

// A small dictionary whose languages differ, to see the fallback order.
vi.mock('./dictionary', () => {
  const dictionary = {
    en: { 'only.en': 'English only', 'both.key': 'English', 'empty.en': '' },
    tr: { 'only.tr': 'Yalnız Türkçe', 'both.key': 'Türkçe', 'empty.en': 'Boş değil' },
  };
  return {
    dictionary,
    isDictionaryKey: (key: string) => key in dictionary.en || key in dictionary.tr,
  };
});

const { lookupMessage, translateFor } = await import('./translate');

describe('fallback order', () => {
  it.each([
    ['en', 'both.key', 'English'],
    ['tr', 'both.key', 'Türkçe'],
    ['en', 'only.tr', 'Yalnız Türkçe'],
    ['en', 'only.en', 'English only'],
    ['tr', 'only.en', 'only.en'],
    ['en', 'missing.key', 'missing.key'],
    // An empty text counts as no text.
    ['en', 'empty.en', 'empty.en'],
  ] as const)('%s %s gives %s', (locale, key, expected) => {
    expect(translateFor(locale, key as never)).toBe(expected);
  });

  it('gives null when neither language has the key', () => {
    expect(lookupMessage('en', 'missing.key')).toBeNull();
    expect(lookupMessage('tr', 'only.tr')).toBe('Yalnız Türkçe');
  });
});
