import { act, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { translateFor, type Locale } from '../../core/i18n';
import type { ConversationMember, ConversationSummary, User } from '../../core/records';
import { useAuthStore } from '../../core/session';
import { useSettingsStore } from '../../core/settings/settingsStore';
import { initialNotificationFields, initialVoiceFields, useNotificationStore, useVoiceStore } from '../../core/stores';
import { makeConversation, makeNotification, makeParticipant } from '../../core/test/storeFactories';
import type { DirectContact } from '../contacts';
import { ConversationInbox } from '../ConversationInbox';
import { visibleConversations, type InboxFilter } from '../inboxFilter';

const me: User = {
  id: 'me',
  username: 'me',
  displayName: 'Me',
  email: 'me@quorvel.test',
  avatarUrl: null,
  status: 'online',
  isPlatformAdmin: false,
  allowDirectMessagesFromNonFriends: true,
};

function member(userId: string, displayName: string): ConversationMember {
  return { userId, username: userId, displayName, avatarUrl: null, status: 'online', isOwner: false };
}

function direct(id: string, name: string, lastContent?: string): ConversationSummary {
  return makeConversation({
    id,
    type: 'direct',
    members: [member('me', 'Me'), member(`${id}-user`, name)],
    lastMessage: lastContent === undefined ? null : { authorId: `${id}-user`, authorDisplayName: name, content: lastContent },
    lastMessageAt: lastContent === undefined ? null : '2026-02-01T10:00:00.000Z',
  });
}

function group(id: string, name: string | null, lastContent?: string): ConversationSummary {
  return makeConversation({
    id,
    type: 'group',
    name,
    members: [member('me', 'Me'), member('g1', 'Gus'), member('g2', 'Gil')],
    lastMessage: lastContent === undefined ? null : { authorId: 'g1', authorDisplayName: 'Gus', content: lastContent },
  });
}

const draft: DirectContact = {
  userId: 'dana',
  username: 'dana',
  displayName: 'Dana',
  avatarUrl: null,
  status: 'online',
  directConversationId: null,
  friendsSince: null,
  isFriend: false,
  sharedServers: [],
  sharedServerLabel: 'No shared server',
};

beforeEach(() => {
  useSettingsStore.setState({ localePreference: 'en' });
  useAuthStore.setState({ user: me, isAuthenticated: true });
  useNotificationStore.setState(initialNotificationFields());
  useVoiceStore.setState(initialVoiceFields());
});

afterEach(() => useAuthStore.setState({ user: null, isAuthenticated: false }));

describe('search and filter', () => {
  const list = [
    direct('irmak', 'IRMAK'),
    direct('isik', 'Işık'),
    direct('ipek', 'İpek'),
    direct('ilker', 'ilker', 'See you at the Istanbul office'),
    group('hike', 'Hiking club', 'Bring water'),
    group('crew', null),
  ];
  const run = (locale: Locale, filter: InboxFilter, search: string) =>
    visibleConversations(list, { filter, search, currentUserId: 'me', locale, t: (key, params) => translateFor(locale, key, params) }).map(
      (conversation) => conversation.id,
    );

  it.each<[Locale, InboxFilter, string, string[]]>([
    ['tr', 'all', '', ['irmak', 'isik', 'ipek', 'ilker', 'hike', 'crew']],
    ['tr', 'all', '   ', ['irmak', 'isik', 'ipek', 'ilker', 'hike', 'crew']],
    // Turkish: "I" lowers to the dotless "ı", "İ" to "i".
    ['tr', 'all', 'ır', ['irmak']],
    ['en', 'all', 'ır', []],
    ['tr', 'all', 'IŞ', ['isik']],
    ['tr', 'all', 'ip', ['ipek']],
    ['tr', 'all', 'İLK', ['ilker']],
    ['tr', 'all', 'ILKER', []],
    ['en', 'all', 'ILKER', ['ilker']],
    // The last message is searched too; in Turkish "Istanbul" holds "ıstanbul".
    ['en', 'all', 'istanbul', ['ilker']],
    ['tr', 'all', 'ıstanbul', ['ilker']],
    ['en', 'all', ' WATER ', ['hike']],
    // An unnamed group is found by its members' names.
    ['en', 'all', 'gus, gil', ['crew']],
    ['en', 'group', '', ['hike', 'crew']],
    ['en', 'direct', 'hik', []],
    ['en', 'group', 'hik', ['hike']],
  ])('%s, filter %s, search %j', (locale, filter, search, expected) => {
    expect(run(locale, filter, search)).toEqual(expected);
  });

  it('filters and searches through the toolbar, in Turkish', () => {
    useSettingsStore.setState({ localePreference: 'tr' });
    render(<ConversationInbox conversations={list} selectedConversationId="irmak" selectedDraftContact={null} onSelectConversation={vi.fn()} />);
    const titles = () => [...document.querySelectorAll('.conversation-inbox-item .member-name')].map((node) => node.textContent);

    fireEvent.change(screen.getByRole('searchbox', { name: 'Sohbetlerde ada ya da mesaja göre ara' }), { target: { value: 'I' } });
    expect(titles()).toEqual(['IRMAK', 'Işık', 'ilker']);
    fireEvent.click(screen.getByRole('button', { name: 'Gruplar' }));
    expect(titles()).toEqual([]);
    expect(screen.getByText('Sonuç bulunamadı')).toBeInTheDocument();
    // The subtitle still counts every conversation.
    expect(screen.getByText('6 sohbet • 0 tanesinde aktif ses var')).toBeInTheDocument();
    expect(screen.getByRole('button', { name: 'Gruplar' })).toHaveClass('is-active');
    fireEvent.click(screen.getByRole('button', { name: 'Tümü' }));
    expect(titles()).toEqual(['IRMAK', 'Işık', 'ilker']);
  });
});

describe('rows', () => {
  it('shows title, time, type, voice chip, unread badge and preview, and picks a row on click', () => {
    useNotificationStore.setState({
      notifications: [
        makeNotification({ id: 'n1', conversationId: 'bob' }),
        makeNotification({ id: 'n2', conversationId: 'bob' }),
        makeNotification({ id: 'n3', conversationId: 'bob', isRead: true }),
        makeNotification({ id: 'n4', conversationId: 'hike', isRead: true }),
        makeNotification({ id: 'n5', conversationId: null }),
      ],
    });
    useVoiceStore.setState({ conversationParticipants: { hike: [makeParticipant({ userId: 'g1' }), makeParticipant({ userId: 'g2' })], bob: [] } });
    const onSelect = vi.fn();
    const long = `${'word '.repeat(20)}end`;
    render(
      <ConversationInbox
        conversations={[direct('bob', 'Bob', long), group('hike', 'Hiking club'), group('bad', null)]}
        selectedConversationId="hike"
        selectedDraftContact={null}
        onSelectConversation={onSelect}
      />,
    );

    expect(screen.getByText('3 conversations • 1 with active voice')).toBeInTheDocument();
    const [bobRow, hikeRow] = screen.getAllByRole('button', { name: /Bob|Hiking/ });
    expect(within(bobRow!).getByText('B')).toHaveClass('conversation-inbox-avatar');
    expect(within(bobRow!).getByText('Direct message')).toBeInTheDocument();
    expect(within(bobRow!).getByText('2')).toHaveClass('conversation-unread-badge');
    expect(within(bobRow!).getByText(`Bob: ${'word '.repeat(11).trimEnd()}…`)).toBeInTheDocument();
    expect(within(bobRow!).queryByText(/In voice/)).toBeNull();
    expect(bobRow).not.toHaveClass('is-selected');

    expect(hikeRow).toHaveClass('is-selected');
    expect(within(hikeRow!).getByText('GR')).toBeInTheDocument();
    expect(within(hikeRow!).getByText('In voice 2')).toHaveClass('panel-chip');
    expect(within(hikeRow!).getByText('No messages yet')).toBeInTheDocument();
    expect(hikeRow!.querySelector('.conversation-unread-badge')).toBeNull();

    fireEvent.click(bobRow!);
    expect(onSelect).toHaveBeenCalledWith('bob');
  });

  it('times a row by its last message, else by its update; an unparsable time shows nothing', () => {
    const format = (iso: string) =>
      new Intl.DateTimeFormat('en-US', { day: 'numeric', month: 'short', hour: '2-digit', minute: '2-digit' }).format(Date.parse(iso));
    render(
      <ConversationInbox
        conversations={[
          { ...direct('a', 'Ann', 'hi'), lastMessageAt: '2026-02-01T10:00:00.000Z', updatedAt: '2026-01-01T00:00:00.000Z' },
          { ...direct('b', 'Ben'), lastMessageAt: null, updatedAt: '2026-01-05T08:30:00.000Z' },
          { ...direct('c', 'Cem'), lastMessageAt: null, updatedAt: 'garbage' },
        ]}
        selectedConversationId="a"
        selectedDraftContact={null}
        onSelectConversation={vi.fn()}
      />,
    );
    const times = [...document.querySelectorAll('.conversation-inbox-time')].map((node) => node.textContent);
    expect(times).toEqual([format('2026-02-01T10:00:00.000Z'), format('2026-01-05T08:30:00.000Z'), '']);
  });
});

describe('draft row and placeholder', () => {
  it('shows the draft above the empty placeholder when there is no conversation', () => {
    render(<ConversationInbox conversations={[]} selectedConversationId={null} selectedDraftContact={draft} onSelectConversation={vi.fn()} />);
    const draftRow = document.querySelector('.conversation-inbox-draft')!;
    expect(within(draftRow as HTMLElement).getByText('Dana')).toBeInTheDocument();
    expect(within(draftRow as HTMLElement).getByText('New direct message')).toBeInTheDocument();
    expect(within(draftRow as HTMLElement).getByText('No shared server')).toBeInTheDocument();
    const placeholder = document.querySelector('.member-placeholder')!;
    expect(placeholder).toHaveTextContent('No conversations yet');
    expect(draftRow.compareDocumentPosition(placeholder) & Node.DOCUMENT_POSITION_FOLLOWING).toBeTruthy();
    expect(screen.getByText('Your conversations will gather here in a single list.')).toBeInTheDocument();
  });

  it("follows a language switch in the draft's shared servers", () => {
    const shared = { ...draft, sharedServers: [{ name: 'Alpha' }, { name: 'Beta' }] } as DirectContact;
    render(<ConversationInbox conversations={[]} selectedConversationId={null} selectedDraftContact={shared} onSelectConversation={vi.fn()} />);
    const sharedLine = () => document.querySelector('.friend-row-shared')?.textContent?.replace(/[\u2066-\u2069]/g, '');
    expect(sharedLine()).toBe('Alpha and Beta');
    act(() => useSettingsStore.getState().setLocalePreference('tr'));
    expect(sharedLine()).toBe('Alpha ve Beta');
  });

  it('hides the draft while a conversation is selected', () => {
    render(
      <ConversationInbox conversations={[direct('bob', 'Bob')]} selectedConversationId="bob" selectedDraftContact={draft} onSelectConversation={vi.fn()} />,
    );
    expect(document.querySelector('.conversation-inbox-draft')).toBeNull();
  });

  it('follows a language change', () => {
    render(<ConversationInbox conversations={[group('g', null)]} selectedConversationId="g" selectedDraftContact={null} onSelectConversation={vi.fn()} />);
    expect(screen.getByText('Gus, Gil', { exact: false })).toBeInTheDocument();
    expect(screen.getByText('Group')).toBeInTheDocument();
    act(() => useSettingsStore.setState({ localePreference: 'tr' }));
    expect(screen.getByText('Grup')).toBeInTheDocument();
  });
});
