export * from './types';
export { paramText } from './params';
export { dictionary, dictionaryNamespaces, isDictionaryKey, type DictionaryKey, type LocaleDictionary } from './dictionary';
export {
  detectSystemLocale,
  fallbackLocale,
  formatMessage,
  getCurrentLocale,
  getNavigatorLanguage,
  lookupMessage,
  resolveLocale,
  toIntlLocale,
  translate,
  translateFor,
  type Translator,
} from './translate';
export { useI18n, useResolvedLocale, type I18n } from './useI18n';
export { useDocumentLanguage } from './useDocumentLanguage';
export { getApiErrorBody, getApiErrorCode, getApiErrorMessage, toMessageParams, translateApiError } from './apiErrors';
