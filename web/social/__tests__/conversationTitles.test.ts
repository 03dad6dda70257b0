import { beforeEach, describe, expect, it } from 'vitest';
import { translateFor, type MessageParams } from '../../core/i18n';
import type { ConversationMember, ConversationSummary } from '../../core/records';
import { useSettingsStore } from '../../core/settings/settingsStore';
import { makeConversation } from '../../core/test/storeFactories';
import {
  clipInboxPreview,
  conversationHeaderSubtitle,
  conversationHeaderTitle,
  conversationTitle,
  formatInboxTime,
  otherMember,
} from '../conversationTitles';

const me = 'me';
const t = (key: Parameters<typeof translateFor>[1], params?: MessageParams) => translateFor('en', key, params);

function member(userId: string, displayName: string, username = userId): ConversationMember {
  return { userId, username, displayName, avatarUrl: null, status: 'online', isOwner: false };
}

const draft = { displayName: 'Draft Person', username: 'draft' };
const letters = (count: number) => 'abcdefghij'.repeat(10).slice(0, count);
const emoji = '\u{1F600}'; // two UTF-16 units

function lastMessage(content: string): Pick<ConversationSummary, 'lastMessage'> {
  return { lastMessage: { authorId: 'x', authorDisplayName: 'X', content } };
}

interface TitleCase {
  name: string;
  summary: ConversationSummary | null;
  draft?: typeof draft | null;
  inbox?: string;
  headerTitle: string;
  headerSubtitle: string;
  /** The inbox's preview of the last message. */
  preview?: string;
}

const cases: TitleCase[] = [
  {
    name: 'a direct conversation whose only member is the user',
    summary: makeConversation({ type: 'direct', members: [member(me, 'Me Myself', 'myself')], ...lastMessage('  note\n\n to   self ') }),
    inbox: 'Me Myself',
    preview: 'note to self',
    headerTitle: 'Me Myself',
    headerSubtitle: 'Direct message line with @myself',
  },
  {
    name: 'a direct conversation names the other member, wherever they are listed',
    summary: makeConversation({ type: 'direct', members: [member(me, 'Me'), member('bob', 'Bob', 'bob.b')] }),
    inbox: 'Bob',
    headerTitle: 'Bob',
    headerSubtitle: 'Direct message line with @bob.b',
  },
  {
    name: 'an unnamed group of four',
    // 57 units whose cut at 55 would split an emoji.
    summary: makeConversation({ type: 'group', members: ['A', 'B', 'C', 'D'].map((name) => member(name, name)), ...lastMessage(`${letters(54)}${emoji}z`) }),
    inbox: 'A, B, C',
    preview: `${letters(54)}\u2026`,
    headerTitle: 'A, B, C',
    headerSubtitle: '4 members / group chat',
  },
  {
    name: 'a group whose members all lack display names',
    summary: makeConversation({ type: 'group', members: [member('x', ''), member('y', '')], ...lastMessage(emoji.repeat(28)) }),
    inbox: 'Group conversation',
    preview: emoji.repeat(28),
    headerTitle: 'Group chat',
    headerSubtitle: '2 members / group chat',
  },
  {
    name: 'a group with empty names among the members skips them',
    summary: makeConversation({ type: 'group', members: [member('x', ''), member('y', 'Yan'), member('z', 'Zoe')] }),
    inbox: 'Yan, Zoe',
    headerTitle: 'Yan, Zoe',
    headerSubtitle: '3 members / group chat',
  },
  {
    name: 'a name of blanks only counts as no name',
    summary: makeConversation({ type: 'group', name: '   ', members: [member(me, 'Me'), member('b', 'Bo')] }),
    inbox: 'Me, Bo',
    headerTitle: 'Me, Bo',
    headerSubtitle: '2 members / group chat',
  },
  {
    name: 'a name is trimmed and wins over the members',
    summary: makeConversation({ type: 'group', name: '  Weekend  ', members: [member('b', 'Bo')] }),
    inbox: 'Weekend',
    headerTitle: 'Weekend',
    headerSubtitle: '1 member / group chat',
  },
  {
    name: 'a direct conversation without members falls back, to the draft in the header',
    summary: makeConversation({ type: 'direct', members: [] }),
    draft,
    inbox: 'Direct conversation',
    headerTitle: 'Draft Person',
    headerSubtitle: 'New direct message with @draft',
  },
  {
    name: 'a direct conversation whose other member has an empty name',
    summary: makeConversation({ type: 'direct', members: [member(me, 'Me'), member('b', '', 'bee')] }),
    inbox: 'Direct conversation',
    headerTitle: 'Direct conversation',
    headerSubtitle: 'Direct message line with @bee',
  },
  { name: 'a draft contact without a conversation', summary: null, draft, headerTitle: 'Draft Person', headerSubtitle: 'New direct message with @draft' },
  { name: 'neither a conversation nor a draft', summary: null, headerTitle: 'New direct message', headerSubtitle: 'Conversation details' },
];

beforeEach(() => useSettingsStore.setState({ localePreference: 'en' }));

describe('conversation names', () => {
  it.each(cases)('$name', ({ summary, draft: contact = null, inbox, headerTitle, headerSubtitle, preview }) => {
    if (summary && inbox !== undefined) expect(conversationTitle(summary, me)).toBe(inbox);
    if (preview !== undefined) expect(clipInboxPreview(summary?.lastMessage?.content ?? '')).toBe(preview);
    expect(conversationHeaderTitle(t, summary, me, contact)).toBe(headerTitle);
    const other = summary?.type === 'direct' ? otherMember(summary, me) : null;
    expect(conversationHeaderSubtitle(t, summary, contact, other)).toBe(headerSubtitle);
  });

  it('uses the interface language outside components', () => {
    useSettingsStore.setState({ localePreference: 'tr' });
    expect(conversationTitle(makeConversation({ type: 'group', members: [] }), me)).toBe('Grup sohbeti');
    expect(conversationTitle(makeConversation({ type: 'direct', members: [] }), me)).toBe('Direkt sohbet');
  });
});

describe('clipInboxPreview', () => {
  it.each([
    ['folds white-space runs and trims', '  hello \n\n  there\t you ', 'hello there you'],
    ['keeps 56 units whole', letters(56), letters(56)],
    ['cuts 57 units to 55 and an ellipsis', letters(57), `${letters(55)}\u2026`],
    ['drops a blank before the cut', `${letters(54)}   ${letters(10)}`, `${letters(54)}\u2026`],
    // 54 letters and an emoji: the pair sits at units 55-56, past the cut, so the cut at 55 would split it.
    ['never splits an emoji at the cut', `${letters(54)}${emoji}${letters(1)}`, `${letters(54)}\u2026`],
    ['keeps an emoji that ends at the cut', `${letters(53)}${emoji}${letters(2)}`, `${letters(53)}${emoji}\u2026`],
    ['counts an emoji as two units', `${emoji.repeat(28)}`, emoji.repeat(28)],
    ['clips 57 units of emoji and a letter', `${emoji.repeat(28)}a`, `${emoji.repeat(27)}\u2026`],
  ])('%s', (_name, text, expected) => {
    const clipped = clipInboxPreview(text);
    expect(clipped).toBe(expected);
    // No lone surrogate ever shows.
    expect(clipped).not.toMatch(/[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?<![\uD800-\uDBFF])[\uDC00-\uDFFF]/);
  });
});

describe('formatInboxTime', () => {
  it('formats a time with the short month and gives nothing for an unparsable one', () => {
    expect(formatInboxTime('2026-03-04T05:06:00.000Z', 'en')).toBe(
      new Intl.DateTimeFormat('en-US', { day: 'numeric', month: 'short', hour: '2-digit', minute: '2-digit' }).format(
        Date.parse('2026-03-04T05:06:00.000Z'),
      ),
    );
    expect(formatInboxTime('not a date')).toBe('');
    expect(formatInboxTime(null)).toBe('');
  });
});
