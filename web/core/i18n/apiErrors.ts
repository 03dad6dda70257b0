import { isAxiosError } from 'axios';
import type { ApiErrorBody } from '../records';
import { isDictionaryKey, type DictionaryKey } from './dictionary';
import { getCurrentLocale, translate, translateFor } from './translate';
import type { MessageParams } from './types';

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

/** Metadata as text parameters: numbers stay numbers, other values become their text form. */
export function toMessageParams(metadata?: unknown): Record<string, string | number> {
  const params: Record<string, string | number> = {};
  if (!isRecord(metadata)) return params;
  for (const [name, value] of Object.entries(metadata)) {
    // A null or missing value fills its placeholder with nothing, never with "null".
    if (value === null || value === undefined) continue;
    params[name] = typeof value === 'number' ? value : String(value);
  }
  return params;
}

/**
 * The error body of a failed REST call, or null when no answer (or no object
 * body: a proxy's HTML page, an empty body) came back.
 */
export function getApiErrorBody(error: unknown): ApiErrorBody | null {
  let body: unknown = null;
  if (isAxiosError(error)) {
    body = error.response?.data;
  } else if (isRecord(error) && isRecord(error.response)) {
    body = error.response.data;
  }
  return isRecord(body) ? (body as ApiErrorBody) : null;
}

/** The service's error code of a failed REST call, when it sent one. */
export function getApiErrorCode(error: unknown): string | null {
  const code = getApiErrorBody(error)?.code;
  return typeof code === 'string' && code !== '' ? code : null;
}

/** The dictionary text of an API error code, or null when the dictionary has none. */
export function translateApiError(code: unknown, metadata?: unknown): string | null {
  if (typeof code !== 'string' || code === '') return null;
  const key = `errors.api.${code}`;
  if (!isDictionaryKey(key)) return null;
  const text = translateFor(getCurrentLocale(), key, toMessageParams(metadata));
  return text === key ? null : text;
}

/**
 * The text shown for a failed REST call: the text of the service's error code;
 * else the network text when no answer came; else the caller's fallback. The
 * service's own `message` is never shown.
 */
export function getApiErrorMessage(
  error: unknown,
  fallbackKey: DictionaryKey = 'errors.common.unexpected',
  params: MessageParams = {},
): string {
  const body = getApiErrorBody(error);
  const known = body ? translateApiError(body.code, body.metadata) : null;
  if (known !== null) return known;
  if (isAxiosError(error) && !error.response) return translate('errors.common.network');
  return translate(fallbackKey, params);
}
