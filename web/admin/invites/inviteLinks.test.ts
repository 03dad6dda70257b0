import { afterEach, describe, expect, it } from 'vitest';
import { webOrigin } from '../../core/config';
import { translateFor, type DictionaryKey } from '../../core/i18n';
import type { MessageParams } from '../../core/i18n';
import { useSettingsStore } from '../../core/settings/settingsStore';
import { buildInviteLink, extractInviteCode, formatInviteLifetime, hasUseLimit } from './inviteLinks';

describe('extractInviteCode', () => {
  it.each([
    // codes
    ['AbC123', 'AbC123'],
    ['  abc  ', 'abc'],
    ['\tq7Z\n', 'q7Z'],
    // web links
    [`${webOrigin}/en/invite/AbC`, 'AbC'],
    ['https://quorvel.test/tr/invite/AbC?ref=1', 'AbC'],
    ['https://quorvel.test/en/invite/AbC#top', 'AbC'],
    ['https://quorvel.test/en/invite/code/more', 'code'],
    ['  https://quorvel.test/en/INVITE/xyz  ', 'xyz'],
    // deep links
    ['quorvel://invite/q1', 'q1'],
    ['QUORVEL://Invite/Q1?x=y', 'Q1'],
    ['INVITE/xyz', 'xyz'],
    // junk
    ['', ''],
    ['    ', ''],
    ['invite/', 'invite/'],
    ['invite/?ref=1', 'invite/?ref=1'],
    ['invite//abc', 'invite//abc'],
    ['not a link at all', 'not a link at all'],
    ['see reinvite/abc', 'abc'],
  ])('%j gives %j', (text, code) => {
    expect(extractInviteCode(text)).toBe(code);
  });
});

describe('buildInviteLink', () => {
  afterEach(() => useSettingsStore.getState().setLocalePreference('system'));

  it('writes the web origin, the language and the code, and takes the code out of a link', () => {
    expect(buildInviteLink('AbC', 'en')).toBe(`${webOrigin}/en/invite/AbC`);
    expect(buildInviteLink('quorvel://invite/AbC', 'tr')).toBe(`${webOrigin}/tr/invite/AbC`);
    expect(buildInviteLink(`${webOrigin}/en/invite/AbC?ref=1`, 'tr')).toBe(`${webOrigin}/tr/invite/AbC`);
  });

  it('follows the interface language when none is given', () => {
    useSettingsStore.getState().setLocalePreference('tr');
    expect(buildInviteLink('k9')).toBe(`${webOrigin}/tr/invite/k9`);
  });
});

describe('formatInviteLifetime', () => {
  const now = Date.parse('2026-03-01T12:00:00.000Z');
  const t = (key: DictionaryKey, params?: MessageParams) => translateFor('en', key, params);
  const tr = (key: DictionaryKey, params?: MessageParams) => translateFor('tr', key, params);
  const after = (ms: number) => new Date(now + ms).toISOString();

  it.each([
    [null, 'Permanent'],
    [after(-1_000), 'Expired'],
    [after(0), 'Expired'],
    [after(30_000), '1m left'],
    [after(59 * 60_000), '59m left'],
    [after(60 * 60_000), '1h 0m left'],
    [after(90 * 60_000 + 1), '1h 31m left'],
    [after(24 * 3_600_000), '1d 0h left'],
    [after(50 * 3_600_000 + 5 * 60_000), '2d 2h left'],
    ['not a date', 'Expired'],
  ])('%s reads %j', (expiresAt, text) => {
    expect(formatInviteLifetime({ expiresAt }, t, now)).toBe(text);
  });

  it('speaks Turkish too', () => {
    expect(formatInviteLifetime({ expiresAt: after(24 * 3_600_000) }, tr, now)).toBe('1g 0s kaldı');
    expect(formatInviteLifetime({ expiresAt: null }, tr, now)).toBe('Süresiz');
  });
});

describe('hasUseLimit', () => {
  it.each([
    [null, false],
    [0, false],
    [10, true],
  ])('maxUses %s: %s', (maxUses, limited) => {
    expect(hasUseLimit({ maxUses })).toBe(limited);
  });
});
