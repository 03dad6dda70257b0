import { useSyncExternalStore } from 'react';
import { useSettingsStore } from '../settings/settingsStore';
import type { DictionaryKey } from './dictionary';
import { getNavigatorLanguage, resolveLocale, translateFor, type Translator } from './translate';
import type { Locale, LocalePreference, MessageParams } from './types';

// One `languagechange` listener for the page, however many components
// translate: each row of a list translates, and a listener of its own per
// component made every row mounted add one to the window and every row gone
// take one off, each a walk over all the others.
const languageListeners = new Set<() => void>();
// The browser's language as last heard while the page listens: read when it
// starts listening and at each `languagechange`, not by every component that
// translates at every render (a live message rendered dozens of them).
let heardLanguage: string | null = null;
const onLanguageChange = () => {
  heardLanguage = getNavigatorLanguage();
  for (const listener of [...languageListeners]) listener();
};
const languageSnapshot = () => (languageListeners.size > 0 ? heardLanguage : getNavigatorLanguage());

function subscribeToLanguage(listener: () => void): () => void {
  if (languageListeners.size === 0) {
    heardLanguage = getNavigatorLanguage();
    if (typeof window !== 'undefined') window.addEventListener('languagechange', onLanguageChange);
  }
  languageListeners.add(listener);
  return () => {
    languageListeners.delete(listener);
    if (languageListeners.size === 0 && typeof window !== 'undefined') window.removeEventListener('languagechange', onLanguageChange);
  };
}

/** The language a preference resolves to; follows the browser's `languagechange`. */
function useLocaleOf(preference: LocalePreference): Locale {
  return resolveLocale(preference ?? 'system', useSyncExternalStore(subscribeToLanguage, languageSnapshot));
}

/** The interface language; follows the preference and the browser's `languagechange`. */
export function useResolvedLocale(): Locale {
  return useLocaleOf(useSettingsStore((state) => state.localePreference));
}

export interface I18n {
  locale: Locale;
  localePreference: LocalePreference;
  setLocalePreference: (preference: LocalePreference) => void;
  /** Stable while the language stays the same. */
  t: Translator;
}

// Every component given the same language and preference shares one object
// and one translator, so translating allocates nothing per component.
const translators = new Map<Locale, Translator>();
const shared = new Map<string, I18n>();

function translatorFor(locale: Locale): Translator {
  let t = translators.get(locale);
  if (!t) {
    t = (key: DictionaryKey, params: MessageParams = {}) => translateFor(locale, key, params);
    translators.set(locale, t);
  }
  return t;
}

function sharedI18n(locale: Locale, localePreference: LocalePreference, setLocalePreference: I18n['setLocalePreference']): I18n {
  const key = `${locale}\u0000${localePreference}`;
  const known = shared.get(key);
  if (known && known.setLocalePreference === setLocalePreference) return known;
  const made: I18n = { locale, localePreference, setLocalePreference, t: translatorFor(locale) };
  shared.set(key, made);
  return made;
}

export function useI18n(): I18n {
  const localePreference = useSettingsStore((state) => state.localePreference);
  const setLocalePreference = useSettingsStore((state) => state.setLocalePreference);
  return sharedI18n(useLocaleOf(localePreference), localePreference, setLocalePreference);
}
