import { useSettingsStore } from '../settings/settingsStore';
import { dictionary, type DictionaryKey } from './dictionary';
import { paramText } from './params';
import { isPluralEntry, pluralForm } from './plural';
import type { Locale, LocalePreference, MessageEntry, MessageParams } from './types';

/** Turkish is the fallback language: the one every text is written in first. */
const fallbackLocale: Locale = 'tr';

/** English when the browser language begins with "en", Turkish for anything else or none. */
export function detectSystemLocale(language?: string | null): Locale {
  return typeof language === 'string' && language.trim().toLowerCase().startsWith('en') ? 'en' : 'tr';
}

/**
 * The interface language for a preference. A stored preference outside the
 * three choices (a hand-edited or foreign value) follows the system language.
 */
export function resolveLocale(preference: LocalePreference | string | null | undefined, language?: string | null): Locale {
  if (preference === 'en' || preference === 'tr') return preference;
  return detectSystemLocale(language);
}

export function toIntlLocale(locale: Locale | string): 'tr-TR' | 'en-US' {
  return locale === 'tr' ? 'tr-TR' : 'en-US';
}

export function getNavigatorLanguage(): string | null {
  if (typeof navigator === 'undefined') return null;
  return typeof navigator.language === 'string' ? navigator.language : null;
}

/** Evaluated at each call, so texts built outside components follow a language change. */
export function getCurrentLocale(): Locale {
  const preference = useSettingsStore.getState().localePreference ?? 'system';
  return resolveLocale(preference, getNavigatorLanguage());
}

function ownEntry(locale: Locale, key: string): MessageEntry | null {
  const entries = dictionary[locale] as Readonly<Record<string, MessageEntry>> | undefined;
  return entries && Object.hasOwn(entries, key) ? (entries[key] ?? null) : null;
}

/** The entry of the locale; else the Turkish one; else null. */
export function lookupMessage(locale: Locale, key: string): MessageEntry | null {
  return ownEntry(locale, key) ?? ownEntry(fallbackLocale, key);
}

const placeholder = /\{(\w+)\}/g;

/**
 * Takes the form of a text with a count for the language; calls a function
 * entry; fills `{name}` placeholders of a text entry (absent or null: empty text).
 */
export function formatMessage(entry: MessageEntry, params: MessageParams = {}, locale: Locale = getCurrentLocale()): string {
  if (isPluralEntry(entry)) {
    // A missing count reads as 0.
    const counted = { ...params, count: params.count ?? 0 };
    return formatMessage(pluralForm(entry, counted.count, toIntlLocale(locale)), counted, locale);
  }
  if (typeof entry === 'function') return entry(params);
  return entry.replace(placeholder, (_match, name: string) =>
    Object.hasOwn(params, name) ? paramText(params[name]) : '',
  );
}

/** The text of a key in a locale; a key found nowhere (or with an empty text) shows as itself. */
export function translateFor(locale: Locale, key: DictionaryKey, params: MessageParams = {}): string {
  const entry = lookupMessage(locale, key);
  if (entry === null || entry === '') return key;
  return formatMessage(entry, params, locale);
}

/** The translator for code outside components: stores, services, toasts. */
export function translate(key: DictionaryKey, params: MessageParams = {}): string {
  return translateFor(getCurrentLocale(), key, params);
}

export type Translator = (key: DictionaryKey, params?: MessageParams) => string;
