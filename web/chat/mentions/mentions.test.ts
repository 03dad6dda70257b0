import { afterEach, describe, expect, it } from 'vitest';
import { useSettingsStore } from '../../core/settings/settingsStore';
import type { Role } from '../../core/records';
import { makeMember } from '../../core/test/storeFactories';
import { decodeMentions, encodeMentions, mentionedIds, safeColour, tokenizeMentions, type MentionRange } from './mentionCodec';
import { applyMention, findMentionQuery, shiftMentionRanges } from './mentionEditing';
import { buildMentionSuggestions } from './mentionSuggestions';

const ada = '11111111-1111-4111-8111-111111111111';
const ben = '22222222-2222-4222-8222-222222222222';
const ghost = '99999999-9999-4999-8999-999999999999';
const modRole = '33333333-3333-4333-8333-333333333333';
const lostRole = '88888888-8888-4888-8888-888888888888';

const role = (overrides: Partial<Role>): Role => ({
  id: modRole,
  name: 'Moderator',
  position: 1,
  colorHex: '#7bd3ff',
  isSystemDefault: false,
  displaySeparately: false,
  mentionable: true,
  permissions: [],
  ...overrides,
});

const roles = [role({}), role({ id: 'everyone', name: '@everyone', position: 0, colorHex: null, isSystemDefault: true, mentionable: true })];
const members = [
  makeMember({ userId: ada, username: 'ada', displayName: 'Ada Lovelace', nickname: 'Countess', roleIds: [modRole] }),
  makeMember({ userId: ben, username: 'ben', displayName: 'Ben', roleIds: [] }),
];

afterEach(() => useSettingsStore.getState().setLocalePreference('en'));

describe('mention codec', () => {
  it.each([
    ['a user by nickname', `hi <@${ada}>!`, 'hi @Countess!'],
    ['a role by name', `ping <@&${modRole}> now`, 'ping @Moderator now'],
    ['an unknown user falls back', `<@${ghost}> there`, '@mention there'],
    ['an unknown role falls back', `<@&${lostRole}>`, '@role'],
    ['a 35-character id stays text', `<@${ada.slice(1)}>`, `<@${ada.slice(1)}>`],
    ['a 37-character id stays text', `<@${ada}0>`, `<@${ada}0>`],
    ['an id with a letter beyond f stays text', `<@${ada.replace('1', 'g')}>`, `<@${ada.replace('1', 'g')}>`],
    ['an unclosed token stays text', `<@${ada}`, `<@${ada}`],
    ['a token with a space stays text', `<@ ${ada}>`, `<@ ${ada}>`],
    ['two tokens side by side', `<@${ada}><@${ben}>`, '@Countess@Ben'],
    ['no tokens', 'plain <b>text</b>', 'plain <b>text</b>'],
  ])('%s: decodes and encodes back to the same content', (_name, content, shown) => {
    const decoded = decodeMentions(content, members, roles);
    expect(decoded.value).toBe(shown);
    for (const range of decoded.mentions) expect(decoded.value.slice(range.start, range.end)).toBe(`@${range.label}`);
    expect(encodeMentions(decoded.value, decoded.mentions)).toBe(content);
  });

  it('translates the fallbacks when decoding, in the current language', () => {
    useSettingsStore.getState().setLocalePreference('tr');
    expect(decodeMentions(`<@${ghost}> <@&${lostRole}>`, [], []).value).toBe('@etiket @rol');
  });

  it('skips overlapping ranges and ranges past the end; a range replaces whatever its characters read', () => {
    const ranges: MentionRange[] = [
      { id: ben, type: 'user', label: 'Ben', start: 6, end: 10 },
      { id: ada, type: 'user', label: 'Countess', start: 0, end: 9 },
      { id: ben, type: 'user', label: 'Ben', start: 12, end: 40 },
    ];
    expect(encodeMentions('edited text here', ranges)).toBe(`<@${ada}>xt here`);
  });

  it('cuts content into numbered segments with role colours', () => {
    expect(tokenizeMentions(`a <@${ada}> b <@&${modRole}><@${ghost}>`, members, roles)).toEqual([
      { type: 'text', value: 'a ', key: 'text:0' },
      { type: 'mention', mentionType: 'user', id: ada, label: 'Countess', colorHex: '#7bd3ff', key: 'mention:1' },
      { type: 'text', value: ' b ', key: 'text:2' },
      { type: 'mention', mentionType: 'role', id: modRole, label: 'Moderator', colorHex: '#7bd3ff', key: 'mention:3' },
      { type: 'mention', mentionType: 'user', id: ghost, label: 'mention', colorHex: null, key: 'mention:4' },
    ]);
  });

  it('lists the mentioned ids once each and accepts only hex colours', () => {
    expect(mentionedIds(`<@${ada}> <@${ada}> <@&${modRole}>`)).toEqual({ users: [ada], roles: [modRole] });
    expect([safeColour('#A0b1C2'), safeColour('red;background:url(x)'), safeColour('#fff'), safeColour(null)]).toEqual(['#A0b1C2', null, '#ffffff', null]);
  });
});

describe('editing mentions', () => {
  it.each([
    ['at the start', '@ad', 3, { start: 0, end: 3, query: 'ad' }],
    ['after a space', 'hi @', 4, { start: 3, end: 4, query: '' }],
    ['after an opening bracket', 'x (@a', 5, { start: 3, end: 5, query: 'a' }],
    ['after a letter', 'mail@host', 9, null],
    ['two "@" in one word', '@a@b', 4, null],
    ['the caret after a space', '@ada ', 5, null],
    ['a caret hidden by Escape', '@ada', -1, null],
  ])('finds the query %s', (_name, text, caret, expected) => {
    expect(findMentionQuery(text, caret)).toEqual(expected);
  });

  it('inserts the label and one space, moves later ranges and keeps a following space', () => {
    const later: MentionRange = { id: ben, type: 'user', label: 'Ben', start: 7, end: 11 };
    const applied = applyMention('hi @co @Ben', [later], { start: 3, end: 6, query: 'co' }, { id: ada, type: 'user', label: 'Countess' });
    expect(applied.value).toBe('hi @Countess  @Ben');
    expect(applied.caret).toBe(13);
    expect(applied.mentions).toEqual([
      { id: ada, type: 'user', label: 'Countess', start: 3, end: 12 },
      { ...later, start: 14, end: 18 },
    ]);
    expect(encodeMentions(applied.value, applied.mentions)).toBe(`hi <@${ada}>  <@${ben}>`);
  });

  const range: MentionRange = { id: ada, type: 'user', label: 'Countess', start: 3, end: 12 };
  it.each([
    ['typing right after it keeps it', 'hi @Countess', 'hi @Countess!', [range]],
    ['typing before it moves it', 'hi @Countess', 'oh hi @Countess', [{ ...range, start: 6, end: 15 }]],
    ['a change inside it drops it', 'hi @Countess', 'hi @Countes', []],
    ['replacing everything drops it', 'hi @Countess', 'new', []],
  ])('%s', (_name, before, after, expected) => {
    expect(shiftMentionRanges(before, after, [range])).toEqual(expected);
  });
});

describe('mention suggestions', () => {
  const manyRoles = Array.from({ length: 10 }, (_, index) => role({ id: `role-${index}`, name: `Role ${index}`, position: index }));
  const crowd = [
    ...members,
    makeMember({ userId: 'me', username: 'adaself', displayName: 'Ada Self' }),
    makeMember({ userId: 'quiet', username: 'adaquiet', displayName: 'Ada Quiet', mentionsEnabled: false }),
  ];

  it('offers up to eight roles and no users for a bare "@"; a letter brings users and at most five roles', () => {
    const bare = buildMentionSuggestions(crowd, manyRoles, '', 'me');
    expect(bare.map((section) => section.key)).toEqual(['roles']);
    expect(bare[0]!.items.map((item) => item.label)).toEqual(['Role 9', 'Role 8', 'Role 7', 'Role 6', 'Role 5', 'Role 4', 'Role 3', 'Role 2']);
    const typed = buildMentionSuggestions(crowd, [...manyRoles, role({ id: 'r-ada', name: 'Adamant' })], 'r', 'me');
    expect(typed.find((section) => section.key === 'roles')!.items).toHaveLength(5);
  });

  it('never offers the user, members with mentions off, unmentionable roles or the default role', () => {
    const sections = buildMentionSuggestions(crowd, [...roles, role({ id: 'hidden', name: 'Adepts', mentionable: false })], 'ad', 'me');
    expect(sections.flatMap((section) => section.items.map((item) => item.label))).toEqual(['Countess']);
    expect(buildMentionSuggestions(crowd, roles, '@', 'me')).toEqual([]);
  });

  it('matches nickname, display name or username, lower-cased in the current language', () => {
    useSettingsStore.getState().setLocalePreference('tr');
    const turkish = [makeMember({ userId: 'ilk', username: 'ilker', displayName: 'İlker' })];
    expect(buildMentionSuggestions(turkish, [], 'İ', null)[0]!.items[0]!.secondaryLabel).toBe('@ilker');
    expect(buildMentionSuggestions(members, [], 'ben', null)[0]!.items.map((item) => item.id)).toEqual([ben]);
    expect(buildMentionSuggestions(members, [], 'lov', null)).toEqual([]);
  });
});
