import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { useSettingsStore } from '../settings/settingsStore';
import {
  compareText,
  formatDate,
  formatDateTime,
  formatNumber,
  formatRelativeTime,
  formatTime,
  getCollator,
  getDateTimeFormat,
  getRelativeTimeFormat,
  toLocaleLower,
} from './formatters';

const now = new Date('2025-03-20T12:00:00Z').getTime();
const ago = (seconds: number) => new Date(now - seconds * 1000).toISOString();

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(now);
});
afterEach(() => {
  vi.useRealTimers();
  useSettingsStore.getState().setLocalePreference('system');
});

describe('formatRelativeTime', () => {
  it.each([
    ['en', ago(30), 'Just now'],
    ['en', ago(-29), 'Just now'],
    // Half a minute ahead rounds up to one minute.
    ['en', ago(-30), 'in 1 minute'],
    ['en', ago(89), '1 minute ago'],
    // -1.5 minutes rounds up to -1; -2.5 to -2.
    ['en', ago(90), '1 minute ago'],
    ['en', ago(150), '2 minutes ago'],
    ['en', ago(-150), 'in 3 minutes'],
    ['en', ago(59 * 60), '59 minutes ago'],
    ['en', ago(59 * 60 + 40), '1 hour ago'],
    ['en', ago(3 * 3600), '3 hours ago'],
    ['en', ago(30 * 3600), 'yesterday'],
    ['en', ago(-30 * 3600), 'tomorrow'],
    ['en', ago(6 * 86400), '6 days ago'],
    ['en', ago(10 * 86400), 'Mar 10'],
    ['tr', ago(30), 'Az önce'],
    ['tr', ago(3 * 3600), '3 saat önce'],
    ['tr', ago(30 * 3600), 'dün'],
    ['tr', ago(10 * 86400), '10 Mar'],
    ['en', 'not a date', 'Just now'],
    ['tr', 'not a date', 'Az önce'],
  ] as const)('%s %s gives %s', (locale, value, expected) => {
    expect(formatRelativeTime(value, locale)).toBe(expected);
  });

  it('uses the current language by default', () => {
    useSettingsStore.getState().setLocalePreference('en');
    expect(formatRelativeTime(ago(3 * 3600))).toBe('3 hours ago');
  });
});

describe('dates, times and numbers', () => {
  const value = '2025-03-05T12:07:00Z';

  it.each([
    [() => formatDate(value, undefined, 'en'), 'March 05, 2025'],
    [() => formatDate(value, undefined, 'tr'), '05 Mart 2025'],
    [() => formatTime(value, { hour: '2-digit', minute: '2-digit', timeZone: 'UTC', hour12: false }, 'en'), '12:07'],
    [() => formatDateTime(value, { dateStyle: 'medium', timeZone: 'UTC' }, 'en'), 'Mar 5, 2025'],
    [() => formatNumber(1234567.5, undefined, 'en'), '1,234,567.5'],
    [() => formatNumber(1234567.5, undefined, 'tr'), '1.234.567,5'],
  ])('formats case %#', (format, expected) => {
    expect(format()).toBe(expected);
  });

  it('gives an unparsable value back as its text', () => {
    expect(formatDate('someday', undefined, 'en')).toBe('someday');
    expect(formatTime('later', undefined, 'tr')).toBe('later');
    expect(formatDateTime(new Date(Number.NaN), undefined, 'en')).toBe('Invalid Date');
  });
});

describe('text', () => {
  it.each([
    ['en', 'user2', 'user10', -1],
    ['en', 'Ada', 'ada', 0],
    ['en', 'émile', 'Emile', 0],
    ['en', 'b', 'a', 1],
    ['tr', 'çınar', 'cem', 1],
    ['tr', 'ırmak', 'ilke', -1],
  ] as const)('%s compares %s with %s', (locale, a, b, sign) => {
    expect(Math.sign(compareText(a, b, locale))).toBe(sign);
  });

  it('lays options over the base order', () => {
    expect(compareText('Ada', 'ada', 'en', { sensitivity: 'case' })).not.toBe(0);
  });

  it('lower-cases by the rules of the language', () => {
    expect(toLocaleLower('IŞIK', 'tr')).toBe('ışık');
    expect(toLocaleLower('İstanbul', 'tr')).toBe('istanbul');
    expect(toLocaleLower('IRIS', 'en')).toBe('iris');
  });
});

describe('caches', () => {
  it('builds one Intl object per locale and option set', () => {
    expect(getCollator('en')).toBe(getCollator('en'));
    expect(getCollator('en')).not.toBe(getCollator('tr'));
    expect(getCollator('en', { sensitivity: 'case' })).not.toBe(getCollator('en'));
    expect(getDateTimeFormat('tr', { month: 'short' })).toBe(getDateTimeFormat('tr', { month: 'short' }));
    expect(getRelativeTimeFormat('en')).toBe(getRelativeTimeFormat('en'));
    expect(getCollator('tr').resolvedOptions()).toMatchObject({ locale: expect.stringMatching(/^tr/), sensitivity: 'base', numeric: true });
  });
});
