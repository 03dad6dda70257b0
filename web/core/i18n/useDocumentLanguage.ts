import { useEffect } from 'react';
import { useResolvedLocale } from './useI18n';

/**
 * Keeps the page's language on the root element, so the engine picks the
 * language's own rules: Turkish capitals (i → İ), hyphenation, screen readers.
 */
export function useDocumentLanguage(): void {
  const locale = useResolvedLocale();
  useEffect(() => {
    document.documentElement.lang = locale;
  }, [locale]);
}
