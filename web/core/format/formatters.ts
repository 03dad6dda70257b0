import { getCurrentLocale, toIntlLocale, translateFor } from '../i18n/translate';
import type { Locale } from '../i18n/types';
import type { UserLabel } from '../records/common';
import { labelSource } from './label';

/** Anything the Date constructor accepts: a Date, an ISO-8601 text, milliseconds. */
export type DateInput = Date | string | number;

// Intl objects are costly to build and the lists format on every render, so
// each is built once per locale and option set and kept for the page's life.
const collators = new Map<string, Intl.Collator>();
const dateTimeFormats = new Map<string, Intl.DateTimeFormat>();
const numberFormats = new Map<string, Intl.NumberFormat>();
const relativeTimeFormats = new Map<string, Intl.RelativeTimeFormat>();

function cacheKey(locale: Locale, options: object | undefined): string {
  return JSON.stringify([locale, options ?? null]);
}

function cached<T>(cache: Map<string, T>, key: string, build: () => T): T {
  let value = cache.get(key);
  if (value === undefined) {
    value = build();
    cache.set(key, value);
  }
  return value;
}

export function getCollator(locale: Locale, options?: Intl.CollatorOptions): Intl.Collator {
  return cached(
    collators,
    cacheKey(locale, options),
    () => new Intl.Collator(toIntlLocale(locale), { sensitivity: 'base', numeric: true, ...options }),
  );
}

export function getDateTimeFormat(locale: Locale, options?: Intl.DateTimeFormatOptions): Intl.DateTimeFormat {
  return cached(dateTimeFormats, cacheKey(locale, options), () => new Intl.DateTimeFormat(toIntlLocale(locale), options));
}

function getNumberFormat(locale: Locale, options?: Intl.NumberFormatOptions): Intl.NumberFormat {
  return cached(numberFormats, cacheKey(locale, options), () => new Intl.NumberFormat(toIntlLocale(locale), options));
}

export function getRelativeTimeFormat(locale: Locale): Intl.RelativeTimeFormat {
  return cached(
    relativeTimeFormats,
    locale,
    () => new Intl.RelativeTimeFormat(toIntlLocale(locale), { numeric: 'auto' }),
  );
}

function toTime(value: DateInput): number {
  return (value instanceof Date ? value : new Date(value)).getTime();
}

function formatWith(
  value: DateInput,
  options: Intl.DateTimeFormatOptions,
  locale: Locale,
): string {
  const time = toTime(value);
  if (Number.isNaN(time)) return String(value);
  return getDateTimeFormat(locale, options).format(time);
}

const defaultDateOptions: Intl.DateTimeFormatOptions = { day: '2-digit', month: 'long', year: 'numeric' };
const defaultTimeOptions: Intl.DateTimeFormatOptions = { hour: '2-digit', minute: '2-digit' };
const defaultDateTimeOptions: Intl.DateTimeFormatOptions = { dateStyle: 'medium', timeStyle: 'short' };

/** The formatted date; an invalid value comes back as its text. */
export function formatDate(
  value: DateInput,
  options: Intl.DateTimeFormatOptions = defaultDateOptions,
  locale: Locale = getCurrentLocale(),
): string {
  return formatWith(value, options, locale);
}

/** The formatted time; an invalid value comes back as its text. */
export function formatTime(
  value: DateInput,
  options: Intl.DateTimeFormatOptions = defaultTimeOptions,
  locale: Locale = getCurrentLocale(),
): string {
  return formatWith(value, options, locale);
}

/** The formatted date and time; an invalid value comes back as its text. */
export function formatDateTime(
  value: DateInput,
  options: Intl.DateTimeFormatOptions = defaultDateTimeOptions,
  locale: Locale = getCurrentLocale(),
): string {
  return formatWith(value, options, locale);
}

export function formatNumber(
  value: number,
  options?: Intl.NumberFormatOptions,
  locale: Locale = getCurrentLocale(),
): string {
  return getNumberFormat(locale, options).format(value);
}

/**
 * "Just now" under a minute, then minutes, hours and days (yesterday and
 * tomorrow in words), and the day with the short month from a week on.
 * Each step rounds half towards positive infinity: -1.5 minutes is -1.
 */
export function formatRelativeTime(value: DateInput, locale: Locale = getCurrentLocale()): string {
  const time = toTime(value);
  if (Number.isNaN(time)) return translateFor(locale, 'notifications.time.justNow');

  const minutes = Math.round((time - Date.now()) / 60_000);
  if (Math.abs(minutes) < 1) return translateFor(locale, 'notifications.time.justNow');
  const format = getRelativeTimeFormat(locale);
  if (Math.abs(minutes) < 60) return format.format(minutes, 'minute');
  const hours = Math.round(minutes / 60);
  if (Math.abs(hours) < 24) return format.format(hours, 'hour');
  const days = Math.round(hours / 24);
  if (Math.abs(days) < 7) return format.format(days, 'day');
  return formatDate(time, { day: '2-digit', month: 'short' }, locale);
}

/** Collator order: base sensitivity and numeric digit runs unless the options say otherwise. */
export function compareText(
  a: UserLabel,
  b: UserLabel,
  locale: Locale = getCurrentLocale(),
  options?: Intl.CollatorOptions,
): number {
  return getCollator(locale, options).compare(labelSource(a), labelSource(b));
}

/** Lower case by the language's rules: in Turkish "I" becomes a dotless "ı". */
export function toLocaleLower(text: string, locale: Locale = getCurrentLocale()): string {
  return text.toLocaleLowerCase(toIntlLocale(locale));
}
