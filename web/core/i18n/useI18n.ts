import { useEffect, useMemo, useState } from 'react';
import { useSettingsStore } from '../settings/settingsStore';
import type { DictionaryKey } from './dictionary';
import { getNavigatorLanguage, resolveLocale, translateFor, type Translator } from './translate';
import type { Locale, LocalePreference, MessageParams } from './types';

/** The interface language; follows the preference and the browser's `languagechange`. */
export function useResolvedLocale(): Locale {
  const preference = useSettingsStore((state) => state.localePreference);
  const [language, setLanguage] = useState(getNavigatorLanguage);

  useEffect(() => {
    if (typeof window === 'undefined') return undefined;
    const onChange = () => setLanguage(getNavigatorLanguage());
    window.addEventListener('languagechange', onChange);
    return () => window.removeEventListener('languagechange', onChange);
  }, []);

  return resolveLocale(preference ?? 'system', language);
}

export interface I18n {
  locale: Locale;
  localePreference: LocalePreference;
  setLocalePreference: (preference: LocalePreference) => void;
  /** Stable while the language stays the same. */
  t: Translator;
}

export function useI18n(): I18n {
  const locale = useResolvedLocale();
  const localePreference = useSettingsStore((state) => state.localePreference);
  const setLocalePreference = useSettingsStore((state) => state.setLocalePreference);

  return useMemo<I18n>(
    () => ({
      locale,
      localePreference,
      setLocalePreference,
      t: (key: DictionaryKey, params: MessageParams = {}) => translateFor(locale, key, params),
    }),
    [locale, localePreference, setLocalePreference],
  );
}
