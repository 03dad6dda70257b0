import { describe, expect, it } from 'vitest';
import { useSettingsStore } from '../settings/settingsStore';
import { avatarInitial, isolateText, labelText, serverInitials, shownLabelLength, type LabelKind } from './label';

describe('labelText', () => {
  it.each<[string, LabelKind, string]>([
    ['\u202EecilA', 'name', 'ecilA'],
    ['\u202EecilA', 'handle', '%E2%80%AEecilA'],
    ['invoice\u202Efdp.exe', 'file', 'invoicefdp.exe'],
    ['invoice\u202Efdp.exe', 'name', 'invoicefdp.exe'],
    // A saved name loses control characters too.
    ['a\u0007b\nc.txt', 'file', 'abc.txt'],
    ['report: q1/q2 <final>?.pdf', 'file', 'report_ q1_q2 _final__.pdf'],
    ['https://evil.invalid/\u202Etxt.exe', 'address', 'https://evil.invalid/%E2%80%AEtxt.exe'],
    ['https://a.test/\u200Bx', 'address', 'https://a.test/%E2%80%8Bx'],
    ['\u202Dmoc.live\u202C \u202Aone\u202B two', 'name', 'moc.live one two'],
    ['\u2066evil\u2069 \u2067x\u2069 \u2068open', 'name', 'evil x open'],
    ['\u200Bbob\u200B', 'name', 'bob'],
    ['\u200F\u200E\u061Cmark', 'name', 'mark'],
    ['\uFEFF\u2060\u00ADsoft', 'name', 'soft'],
    ['tag\u{E0041}\u{E007F}', 'name', 'tag'],
    ['\u200Dlead', 'name', 'lead'],
    // Joiners between visible characters shape emoji and words: they stay in a name.
    ['👩\u200D💻 Dana', 'name', '👩\u200D💻 Dana'],
    ['مریم\u200Cالسادات', 'name', 'مریم\u200Cالسادات'],
    ['👩\u200D💻.png', 'file', '👩💻.png'],
    // Right-to-left names keep every character.
    ['علی', 'name', 'علی'],
    ['שלום עולם', 'handle', 'שלום עולם'],
    ['Alice', 'name', 'Alice'],
    ['', 'name', ''],
  ])('%j as a %s shows %j', (value, kind, shown) => {
    expect(labelText(value, kind)).toBe(shown);
  });

  it('cuts a name longer than the longest shown with an ellipsis, and keeps addresses and file names whole', () => {
    const shown = labelText('x'.repeat(100_000));
    expect([Array.from(shown).length, shown.at(-1)]).toEqual([shownLabelLength, '…']);
    expect(labelText('x'.repeat(shownLabelLength))).toBe('x'.repeat(shownLabelLength));
    expect(labelText('x'.repeat(300), 'file')).toHaveLength(300);
  });

  it('reads no text from nothing', () => {
    expect(labelText(null)).toBe('');
    expect(labelText(undefined, 'handle')).toBe('');
  });
});

describe('isolateText', () => {
  it.each([
    ['\u202EecilA', 'ecilA'],
    // Only a right-to-left letter could move the sentence around it.
    ['علی', '\u2068علی\u2069'],
    ['\u202Eعلی', '\u2068علی\u2069'],
    ['Bob 42', 'Bob 42'],
  ])('%j gives %j', (value, isolated) => {
    expect(isolateText(value)).toBe(isolated);
  });
});

describe('avatarInitial', () => {
  it.each([
    ['  bob ', 'B'],
    ['', ''],
    ['   ', ''],
    [null, ''],
    // Upper case without the language's rules: "i" becomes "I", never the Turkish "İ".
    ['ilker', 'I'],
    ['😀 smile', '😀'],
    // The first visible character, past invisible and blank ones.
    ['\u200Bbob', 'B'],
    ['\u202Eecila', 'E'],
    ['\u2066\u200F\uFEFF zed', 'Z'],
    ['\u3164\u115Fhan', 'H'],
    ['\u0301accent', 'A'],
    ['علی', 'ع'],
    ['\u200B\u200B', ''],
  ])('%j gives %j', (name, initial) => {
    useSettingsStore.setState({ localePreference: 'tr' });
    expect(avatarInitial(name)).toBe(initial);
  });
});

describe('serverInitials', () => {
  it.each([
    ['deep  circuit lab', 'DC'],
    ['x', 'X'],
    ['Quorvel Lounge', 'QL'],
    ['study hall of fame', 'SH'],
    [' leading space', 'LS'],
    ['', ''],
    ['   ', ''],
    // Not the Turkish upper case: the rule ignores the language.
    ['istanbul ılık', 'II'],
    ['🎮 gamers', '🎮G'],
    ['çay ocağı', 'ÇO'],
    // A piece that starts with an invisible character still shows its first visible one.
    ['\u200Bnight \u202Eowls', 'NO'],
  ])('%j gives %j', (name, initials) => {
    useSettingsStore.setState({ localePreference: 'tr' });
    expect(serverInitials(name)).toBe(initials);
  });
});
