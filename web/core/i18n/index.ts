export * from './types';
export { type DictionaryKey } from './dictionary';
export { getCurrentLocale, translate, translateFor, type Translator } from './translate';
export { useI18n, useResolvedLocale } from './useI18n';
export { useDocumentLanguage } from './useDocumentLanguage';
export { getApiErrorCode, getApiErrorMessage } from './apiErrors';
