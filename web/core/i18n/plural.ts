import type { PluralEntry, TextEntry } from './types';

/** The forms of a text with a count, by plural category; `other` is always there. */
export function plural(forms: PluralEntry['plural']): PluralEntry {
  return { plural: forms };
}

export function isPluralEntry(entry: unknown): entry is PluralEntry {
  return typeof entry === 'object' && entry !== null && 'plural' in entry;
}

const rules = new Map<string, Intl.PluralRules>();

/** The form for the count in the language (a missing count reads as 0). */
export function pluralForm(entry: PluralEntry, count: unknown, intlLocale: string): TextEntry {
  let rule = rules.get(intlLocale);
  if (!rule) {
    rule = new Intl.PluralRules(intlLocale);
    rules.set(intlLocale, rule);
  }
  const value = typeof count === 'number' ? count : Number(count ?? 0);
  return entry.plural[rule.select(Number.isFinite(value) ? value : 0)] ?? entry.plural.other;
}
