import { act, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { conversationApi, userApi } from '../core/api';
import type { Presence, UserNote, UserProfileSummary } from '../core/records';
import { useAuthStore } from '../core/session';
import { hostileColours } from '../core/test/hostileColours';
import {
  useConversationStore,
  useFriendsStore,
  usePresenceStore,
  useProfileModalStore,
  useRealtimeStore,
  useServerStore,
  useToastStore,
  useVoiceStore,
  useWorkspaceStore,
  type RealtimeStatus,
} from '../core/stores';
import { makeConversation, makeMember } from '../core/test/storeFactories';
import { UserProfileModal } from './UserProfileModal';
import { deferred, makeRole } from './test/fixtures';

const serverId = 'server-1';

function makeProfile(overrides: Partial<UserProfileSummary> = {}): UserProfileSummary {
  return {
    userId: 'ana',
    username: 'ana',
    displayName: 'Ana',
    avatarUrl: null,
    status: 'idle',
    isCurrentUser: false,
    isBot: false,
    isFriend: false,
    friendsSince: null,
    directConversationId: null,
    mutualServers: [{ serverId, name: 'Lounge', iconUrl: null, memberCount: 3 }],
    mutualFriends: [{ userId: 'cem', username: 'cem', displayName: 'Cem', avatarUrl: null }],
    ...overrides,
  };
}

type Pending<T> = ReturnType<typeof deferred<T>>;
let profileLoads: Array<{ userId: string; answer: Pending<UserProfileSummary> }>;
let noteLoads: Array<{ userId: string; answer: Pending<UserNote> }>;
let noteSaves: Array<{ userId: string; content: string; answer: Pending<UserNote> }>;

function openProfile(userId = 'ana', inServer: string | null = serverId) {
  const request = { userId, serverId: inServer };
  act(() => useProfileModalStore.getState().openProfile(request));
  return useProfileModalStore.getState().profile!;
}

/** Answers the newest loads of the person: the profile (or its failure) and the note. */
async function answer(userId: string, profile: UserProfileSummary | Error, note: string | null = null) {
  const person = [...profileLoads].reverse().find((entry) => entry.userId === userId)!;
  const stored = [...noteLoads].reverse().find((entry) => entry.userId === userId)!;
  await act(async () => {
    if (profile instanceof Error) person.answer.reject(profile);
    else person.answer.resolve(profile);
    stored.answer.resolve({ content: note });
  });
}

const dialog = () => screen.getByRole('dialog');
const badges = () => [...document.querySelectorAll('.user-profile-badge')].map((badge) => badge.textContent);
const tabLabels = () => screen.getAllByRole('tab').map((tab) => tab.textContent);
const messageButton = () => screen.queryByRole('button', { name: /^(Message|Opening\.\.\.)$/ });
const note = () => screen.getByRole('textbox', { name: 'Note' }) as HTMLTextAreaElement;

beforeEach(() => {
  profileLoads = [];
  noteLoads = [];
  noteSaves = [];
  vi.spyOn(userApi, 'getProfileSummary').mockImplementation((userId) => {
    const pending = deferred<UserProfileSummary>();
    profileLoads.push({ userId, answer: pending });
    return pending.promise;
  });
  vi.spyOn(userApi, 'getNote').mockImplementation((userId) => {
    const pending = deferred<UserNote>();
    noteLoads.push({ userId, answer: pending });
    return pending.promise;
  });
  vi.spyOn(userApi, 'saveNote').mockImplementation((userId, content) => {
    const pending = deferred<UserNote>();
    noteSaves.push({ userId, content, answer: pending });
    return pending.promise;
  });
  useProfileModalStore.setState({ profile: null });
  useToastStore.setState({ toasts: [] });
  useRealtimeStore.setState({ status: 'connected' });
  usePresenceStore.setState({ preference: 'dnd' });
  useFriendsStore.setState({ friends: [] });
  useConversationStore.setState({ summaries: {} });
  useWorkspaceStore.setState({ activeWorkspace: 'server', selectedConversationId: null });
  useVoiceStore.setState({ activeScreenShareUserId: 'someone' });
  useServerStore.setState({
    members: { [serverId]: [makeMember({ userId: 'ana', displayName: 'Ana', nickname: null, roleIds: ['everyone', 'crew', 'alpha'], joinedAt: new Date(Date.now() - 3 * 86_400_000).toISOString() })] },
    roles: {
      [serverId]: [
        makeRole({ id: 'everyone', name: '@everyone', isSystemDefault: true, position: 0, colorHex: '#111111' }),
        makeRole({ id: 'crew', name: 'Crew', position: 2, colorHex: null }),
        makeRole({ id: 'alpha', name: 'Alpha', position: 2, colorHex: '#33aa55' }),
      ],
    },
  });
});

afterEach(() => {
  vi.restoreAllMocks();
});

describe('user profile dialog', () => {
  it.each<{
    name: string;
    profile: Partial<UserProfileSummary>;
    hub?: RealtimeStatus;
    tabs: string[];
    message: boolean;
    badges: string[];
    title?: string;
  }>([
    {
      name: 'the signed-in user, hub connected',
      profile: { isCurrentUser: true, status: 'online' },
      tabs: ['Info', 'Servers', 'Friends'],
      message: false,
      badges: ['Do not disturb', '3 days ago in server'],
    },
    {
      name: 'the signed-in user, hub in error',
      profile: { isCurrentUser: true, status: 'online' },
      hub: 'error',
      tabs: ['Info', 'Servers', 'Friends'],
      message: false,
      badges: ['Offline', '3 days ago in server'],
    },
    {
      name: 'a friend since a date',
      profile: { isFriend: true, friendsSince: '2026-03-01T12:00:00.000Z' },
      tabs: ['Info', 'Mutual servers', 'Mutual friends'],
      message: true,
      badges: ['Away', 'Friend • March 1, 2026', '3 days ago in server'],
    },
    {
      name: 'a friend without a date',
      profile: { isFriend: true },
      tabs: ['Info', 'Mutual servers', 'Mutual friends'],
      message: true,
      badges: ['Away', 'Friend', '3 days ago in server'],
    },
    {
      name: 'a friend with a date that is no date',
      profile: { isFriend: true, friendsSince: 'soon' },
      tabs: ['Info', 'Mutual servers', 'Mutual friends'],
      message: true,
      badges: ['Away', 'Friend • Unknown', '3 days ago in server'],
    },
    {
      name: 'someone who is not a friend, with an unknown status',
      profile: { status: 'busy' as Presence },
      tabs: ['Info', 'Mutual servers', 'Mutual friends'],
      message: true,
      badges: ['Offline', 'Not a friend', '3 days ago in server'],
    },
    {
      name: 'a bot',
      profile: { isBot: true },
      tabs: ['Info', 'Mutual servers', 'Mutual friends'],
      message: false,
      badges: ['Away', 'Not a friend', '3 days ago in server'],
      title: 'AnaBOT',
    },
  ])('for $name: tabs, message button, badges', async (row) => {
    act(() => useRealtimeStore.setState({ status: row.hub ?? 'connected' }));
    render(<UserProfileModal />);
    openProfile();
    await answer('ana', makeProfile(row.profile));
    expect(tabLabels()).toEqual(row.tabs);
    expect(messageButton() !== null).toBe(row.message);
    expect(badges()).toEqual(row.badges);
    expect(document.querySelector('.user-profile-name-row')?.textContent).toBe(row.title ?? 'Ana');
  });

  it('shows loading texts until both answers are in, then the roles, the note and the lists', async () => {
    render(<UserProfileModal />);
    openProfile();
    expect(within(dialog()).getByRole('heading').textContent).toBe('Loading profile...');
    expect(screen.getByText('Loading details...')).toBeInTheDocument();
    expect(note()).toHaveAttribute('placeholder', 'Loading note...');
    fireEvent.click(screen.getByRole('tab', { name: 'Mutual servers' }));
    expect(screen.getByText('Loading servers...')).toBeInTheDocument();
    fireEvent.click(screen.getByRole('tab', { name: 'Info' }));

    await answer('ana', makeProfile(), 'met at the meetup');
    expect(screen.getByText('ana').parentElement).toHaveTextContent(/^@ana$/);
    expect(note().value).toBe('met at the meetup');
    // Highest first, ties by name; the default role is left out.
    const chips = [...document.querySelectorAll('.user-profile-role-chip')].map((chip) => chip.textContent);
    expect(chips).toEqual(['Alpha', 'Crew']);
    // The hero takes the first role that has a colour.
    expect((document.querySelector('.user-profile-hero') as HTMLElement).style.background).toContain('rgb(51, 170, 85)');

    fireEvent.click(screen.getByRole('tab', { name: 'Mutual servers' }));
    expect(screen.getByText('Lounge')).toBeInTheDocument();
    expect(screen.getByText('3 members')).toBeInTheDocument();
    fireEvent.click(screen.getByRole('tab', { name: 'Mutual friends' }));
    expect(screen.getByText((_, element) => element?.tagName === 'SPAN' && element.textContent === '@cem')).toBeInTheDocument();
  });

  it.each([
    [true, 'There are no visible servers yet.', 'There are no accepted friends visible yet.'],
    [false, 'There are no mutual servers with this user right now.', 'There are no mutual friends with this user.'],
  ])('shows the empty lists for the signed-in user = %s', async (isCurrentUser, servers, friends) => {
    render(<UserProfileModal />);
    openProfile();
    await answer('ana', makeProfile({ isCurrentUser, mutualServers: [], mutualFriends: [] }));
    fireEvent.click(screen.getAllByRole('tab')[1]!);
    expect(screen.getByText(servers)).toBeInTheDocument();
    fireEvent.click(screen.getAllByRole('tab')[2]!);
    expect(screen.getByText(friends)).toBeInTheDocument();
  });

  it('outside a server: no roles card, no in-server badge, no nickname chip, and the default hero colour', async () => {
    useServerStore.setState((state) => ({
      members: { [serverId]: state.members[serverId]!.map((member) => ({ ...member, nickname: 'Caz' })) },
    }));
    render(<UserProfileModal />);
    openProfile('ana', null);
    await answer('ana', makeProfile());
    expect(screen.queryByText('Server roles')).toBeNull();
    expect(badges()).toEqual(['Away', 'Not a friend']);
    expect(document.querySelector('.user-profile-nickname-chip')).toBeNull();
    expect((document.querySelector('.user-profile-hero') as HTMLElement).style.background).toContain('rgb(88, 101, 242)');
  });

  it.each(hostileColours)('gives a role colour of %j to no style: the hero takes the default', async (colorHex) => {
    useServerStore.setState((state) => ({
      roles: { [serverId]: state.roles[serverId]!.map((role) => (role.id === 'alpha' ? { ...role, colorHex } : role)) },
    }));
    render(<UserProfileModal />);
    openProfile();
    await answer('ana', makeProfile());
    expect((document.querySelector('.user-profile-hero') as HTMLElement).style.background).toContain('rgb(88, 101, 242)');
    for (const styled of document.querySelectorAll('[style]')) expect(styled.getAttribute('style')).not.toMatch(/url\(/);
  });

  it.each([
    ['a different nickname', ' Caz ', 'In this server: Caz'],
    ['the display name in other letter case', 'ANA', null],
    ['the display name with an accent', 'Aná', null],
  ])('a member with %s: nickname chip %j', async (_name, nickname, chip) => {
    useServerStore.setState((state) => ({
      members: { [serverId]: state.members[serverId]!.map((member) => ({ ...member, nickname })) },
    }));
    render(<UserProfileModal />);
    openProfile();
    await answer('ana', makeProfile());
    expect(document.querySelector('.user-profile-nickname-chip')?.textContent ?? null).toBe(chip);
  });

  it('closes with a toast when the profile fails to load, even though the note loaded', async () => {
    render(<UserProfileModal />);
    openProfile();
    await answer('ana', new Error('offline'), 'a note');
    expect(useProfileModalStore.getState().profile).toBeNull();
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(useToastStore.getState().toasts).toMatchObject([{ type: 'error', message: 'User profile could not be loaded' }]);
    expect(noteSaves).toEqual([]);
  });

  it('ignores the answers for a person no longer shown, and starts the next one on the info tab', async () => {
    render(<UserProfileModal />);
    openProfile('ana');
    fireEvent.click(screen.getByRole('tab', { name: 'Mutual friends' }));
    const benRequest = openProfile('ben', null);
    expect(screen.getByRole('tab', { name: 'Info' })).toHaveAttribute('aria-selected', 'true');
    await answer('ana', new Error('late failure'), 'about ana');
    expect(useProfileModalStore.getState().profile).toBe(benRequest);
    expect(useToastStore.getState().toasts).toEqual([]);
    expect(within(dialog()).getByRole('heading').textContent).toBe('Loading profile...');
    await answer('ben', makeProfile({ userId: 'ben', username: 'ben', displayName: 'Ben' }), 'about ben');
    expect(within(dialog()).getByRole('heading').textContent).toBe('Ben');
    expect(note().value).toBe('about ben');
  });

  it('saves a changed note on Escape, then closes', async () => {
    render(<UserProfileModal />);
    openProfile();
    await answer('ana', makeProfile(), 'old');
    fireEvent.change(note(), { target: { value: ' new ' } });
    await act(async () => fireEvent.keyDown(window, { key: 'Escape' }));
    expect(noteSaves.map(({ userId, content }) => [userId, content])).toEqual([['ana', 'new']]);
    expect(screen.getByText('Saving...')).toBeInTheDocument();
    expect(useProfileModalStore.getState().profile).not.toBeNull();
    await act(async () => noteSaves[0]!.answer.resolve({ content: 'new' }));
    expect(useProfileModalStore.getState().profile).toBeNull();
  });

  it('stays open for a click inside the dialog and closes for one on the backdrop or the close button', async () => {
    render(<UserProfileModal />);
    openProfile();
    await answer('ana', makeProfile());
    await act(async () => fireEvent.click(dialog()));
    expect(useProfileModalStore.getState().profile).not.toBeNull();
    await act(async () => fireEvent.click(document.querySelector('.user-profile-backdrop')!));
    expect(useProfileModalStore.getState().profile).toBeNull();

    openProfile();
    await answer('ana', makeProfile());
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Close profile' })));
    expect(useProfileModalStore.getState().profile).toBeNull();
  });

  describe('message button', () => {
    const createDirect = () => vi.spyOn(conversationApi, 'createDirectConversation');

    function expectOpened(conversationId: string) {
      expect(useWorkspaceStore.getState()).toMatchObject({ activeWorkspace: 'friends', selectedConversationId: conversationId });
      expect(useVoiceStore.getState().activeScreenShareUserId).toBeNull();
      expect(useProfileModalStore.getState().profile).toBeNull();
    }

    it.each([
      ['the profile', () => makeProfile({ directConversationId: 'dm-profile' }), 'dm-profile'],
      [
        'the friend record',
        () => {
          useFriendsStore.setState({
            friends: [{ userId: 'ana', username: 'ana', displayName: 'Ana', avatarUrl: null, status: 'online', directConversationId: 'dm-friend', friendsSince: null }],
          });
          return makeProfile({ isFriend: true });
        },
        'dm-friend',
      ],
      [
        'the loaded conversations',
        () => {
          const members = [
            { userId: 'me', username: 'me', displayName: 'Me', avatarUrl: null, status: 'online' as const, isOwner: false },
            { userId: 'ana', username: 'ana', displayName: 'Ana', avatarUrl: null, status: 'online' as const, isOwner: false },
          ];
          useConversationStore.setState({
            summaries: {
              group: makeConversation({ id: 'group', type: 'group', members }),
              'dm-known': makeConversation({ id: 'dm-known', type: 'direct', members }),
            },
          });
          return makeProfile();
        },
        'dm-known',
      ],
    ])('opens the conversation known from %s without a request', async (_name, prepare, conversationId) => {
      const create = createDirect();
      render(<UserProfileModal />);
      openProfile();
      await answer('ana', prepare());
      await act(async () => fireEvent.click(messageButton()!));
      expect(create).not.toHaveBeenCalled();
      expectOpened(conversationId);
    });

    it('creates the direct conversation when none is known, and keeps it', async () => {
      const created = makeConversation({ id: 'dm-new', type: 'direct' });
      const pending = deferred<typeof created>();
      const create = createDirect().mockReturnValue(pending.promise);
      render(<UserProfileModal />);
      openProfile();
      await answer('ana', makeProfile());
      await act(async () => fireEvent.click(messageButton()!));
      expect(messageButton()).toHaveTextContent('Opening...');
      expect(messageButton()).toBeDisabled();
      fireEvent.click(messageButton()!);
      expect(create).toHaveBeenCalledTimes(1);
      expect(create).toHaveBeenCalledWith('ana');
      await act(async () => pending.resolve(created));
      expect(useConversationStore.getState().summaries['dm-new']).toEqual(created);
      expectOpened('dm-new');
    });

    it('stays open with a toast when the conversation cannot be opened', async () => {
      createDirect().mockRejectedValue(new Error('offline'));
      render(<UserProfileModal />);
      openProfile();
      await answer('ana', makeProfile());
      await act(async () => fireEvent.click(messageButton()!));
      expect(useProfileModalStore.getState().profile).not.toBeNull();
      expect(useWorkspaceStore.getState().activeWorkspace).toBe('server');
      expect(messageButton()).toHaveTextContent('Message');
      expect(useToastStore.getState().toasts).toMatchObject([{ type: 'error', message: 'The direct message could not be opened.' }]);
    });
  });

  it('labels the lists as the user\u2019s own while their own profile loads', () => {
    act(() => useAuthStore.setState({ user: { id: 'me' } as never }));
    render(<UserProfileModal />);
    openProfile('me');
    expect(tabLabels()).toEqual(['Info', 'Servers', 'Friends']);
    act(() => useAuthStore.setState({ user: null }));
  });
});
