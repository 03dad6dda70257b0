import { afterEach, describe, expect, it, vi } from 'vitest';
import { useSettingsStore } from '../settings/settingsStore';
import {
  detectSystemLocale,
  formatMessage,
  getCurrentLocale,
  resolveLocale,
  toIntlLocale,
  translate,
  translateFor,
} from './translate';

afterEach(() => {
  vi.unstubAllGlobals();
  useSettingsStore.getState().setLocalePreference('system');
});

describe('language resolution', () => {
  it.each([
    ['system', 'en', 'en'],
    ['system', 'en-US', 'en'],
    ['system', 'EN-gb', 'en'],
    ['system', '  en-GB ', 'en'],
    ['system', 'tr-TR', 'tr'],
    ['system', 'de-DE', 'tr'],
    ['system', '', 'tr'],
    ['system', null, 'tr'],
    ['system', undefined, 'tr'],
    ['en', 'tr-TR', 'en'],
    ['tr', 'en-US', 'tr'],
    // A stored preference outside the three choices follows the system.
    ['fr', 'en-US', 'en'],
    ['fr', 'fr-FR', 'tr'],
  ] as const)('preference %s with browser %s gives %s', (preference, language, expected) => {
    expect(resolveLocale(preference, language)).toBe(expected);
  });

  it('detects the system language without a preference', () => {
    expect(detectSystemLocale('en-AU')).toBe('en');
    expect(detectSystemLocale()).toBe('tr');
  });

  it('maps locales to Intl locales', () => {
    expect(toIntlLocale('tr')).toBe('tr-TR');
    expect(toIntlLocale('en')).toBe('en-US');
    expect(toIntlLocale('xx')).toBe('en-US');
  });

  it('reads the store and the browser language at each call', () => {
    vi.stubGlobal('navigator', { language: 'en-US' });
    expect(getCurrentLocale()).toBe('en');
    vi.stubGlobal('navigator', { language: 'tr-TR' });
    expect(getCurrentLocale()).toBe('tr');
    useSettingsStore.getState().setLocalePreference('en');
    expect(getCurrentLocale()).toBe('en');
    expect(translate('common.cancel')).toBe('Cancel');
    useSettingsStore.getState().setLocalePreference('tr');
    expect(translate('common.cancel')).toBe('İptal');
  });
});

describe('formatMessage', () => {
  it.each([
    ['Version: {value}', { value: '1.2' }, 'Version: 1.2'],
    ['{a} and {a}', { a: 1 }, '1 and 1'],
    ['{downloaded} / {total}', { downloaded: '5 MB' }, '5 MB / '],
    ['Hi {name}', { name: null }, 'Hi '],
    ['Hi {name}', {}, 'Hi '],
    ['{count} left', { count: 0 }, '0 left'],
    ['{flag}', { flag: false }, 'false'],
    ['{constructor}{toString}', {}, ''],
    ['{not a name} {x-y}', { x: 1 }, '{not a name} {x-y}'],
  ])('fills %s', (entry, params, expected) => {
    expect(formatMessage(entry, params)).toBe(expected);
  });

  it('calls a function entry with the parameters', () => {
    const entry = vi.fn((params: Readonly<Record<string, unknown>>) => `got ${String(params.n)}`);
    expect(formatMessage(entry, { n: 3 })).toBe('got 3');
    expect(entry).toHaveBeenCalledWith({ n: 3 });
  });
});

describe('translateFor', () => {
  it.each([
    ['en', 'common.membersCount', { count: 12 }, '12 members'],
    ['tr', 'common.membersCount', { count: 12 }, '12 üye'],
    ['en', 'common.peopleCount', {}, '0 people'],
    ['en', 'app.updater.metaProgress', {}, '0% completed'],
    ['tr', 'app.updater.metaProgress', { value: 42 }, '%42 tamamlandı'],
    ['en', 'app.updater.installingTitle', { version: '0.2.0' }, 'Updating Quorvel · v0.2.0'],
    ['en', 'app.updater.installingTitle', { version: '' }, 'Updating Quorvel'],
    ['tr', 'app.updater.installingTitle', {}, 'Quorvel güncelleniyor'],
    ['en', 'app.page.inviteMemberAlreadyThere', { member: 'Ada', server: 'Lab' }, 'Ada is already in Lab'],
    ['en', 'common.updatedAt', {}, 'Last updated '],
  ] as const)('%s %s %o', (locale, key, params, expected) => {
    expect(translateFor(locale, key, params)).toBe(expected);
  });

  it('shows an unknown key as itself', () => {
    // @ts-expect-error an unknown key does not compile
    expect(translate('nothing.here')).toBe('nothing.here');
    // @ts-expect-error inherited members are not entries
    expect(translateFor('en', 'toString')).toBe('toString');
  });
});
