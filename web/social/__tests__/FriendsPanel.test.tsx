import { act, fireEvent, render, screen, within } from '@testing-library/react';
import { AxiosError, AxiosHeaders } from 'axios';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { Friend, FriendRequest, UserSearchResult } from '../../core/records';
import { useSettingsStore } from '../../core/settings/settingsStore';
import { initialFriendsFields, useFriendsStore, useToastStore } from '../../core/stores';
import { makeServer } from '../../core/test/storeFactories';
import type { DirectContact } from '../contacts';
import { FriendsPanel } from '../FriendsPanel';

const api = vi.hoisted(() => ({
  search: vi.fn(),
  sendRequest: vi.fn(),
  acceptRequest: vi.fn(),
  rejectRequest: vi.fn(),
  cancelRequest: vi.fn(),
  removeFriend: vi.fn(),
}));

vi.mock('../../core/api', async (importOriginal) => ({
  ...(await importOriginal<typeof import('../../core/api')>()),
  friendsApi: api,
}));

interface Deferred<T> {
  promise: Promise<T>;
  resolve: (value: T) => void;
  reject: (error: unknown) => void;
}

function deferred<T>(): Deferred<T> {
  let resolve!: (value: T) => void;
  let reject!: (error: unknown) => void;
  const promise = new Promise<T>((done, fail) => {
    resolve = done;
    reject = fail;
  });
  return { promise, resolve, reject };
}

function result(userId: string, relationshipState: UserSearchResult['relationshipState'], friendshipId: string | null = null): UserSearchResult {
  return { userId, username: userId, displayName: `Name ${userId}`, avatarUrl: null, status: 'online', relationshipState, friendshipId };
}

function friend(userId: string, directConversationId: string | null = null): Friend {
  return { userId, username: userId, displayName: `Name ${userId}`, avatarUrl: null, status: 'idle', directConversationId, friendsSince: null };
}

function request(friendshipId: string, userId: string): FriendRequest {
  return {
    friendshipId,
    createdAt: '2026-03-04T05:06:00.000Z',
    user: { userId, username: userId, displayName: `Name ${userId}`, avatarUrl: null, status: 'dnd' },
  };
}

function apiError(status: number, data: unknown): AxiosError {
  const config = { headers: new AxiosHeaders() };
  return new AxiosError('Request failed', 'ERR_BAD_REQUEST', config, {}, { status, statusText: '', data, headers: {}, config });
}

const toasts = () => useToastStore.getState().toasts.map(({ message, type }) => ({ message, type }));

function renderPanel(props: Partial<Parameters<typeof FriendsPanel>[0]> = {}) {
  const callbacks = {
    onRefreshOverview: vi.fn(async () => {}),
    onOpenDirectMessage: vi.fn(),
    onCreateGroup: vi.fn(),
  };
  render(<FriendsPanel selectedContact={null} {...callbacks} {...props} />);
  return callbacks;
}

const searchBox = () => screen.getByRole('searchbox', { name: 'Search users' });
const type = (text: string) => fireEvent.change(searchBox(), { target: { value: text } });
const tick = (ms: number) => act(() => vi.advanceTimersByTime(ms));
const settle = (work: () => void = () => {}) => act(async () => work());

beforeEach(() => {
  vi.useFakeTimers();
  useSettingsStore.setState({ localePreference: 'en' });
  useFriendsStore.setState(initialFriendsFields());
  useToastStore.setState({ toasts: [] });
  for (const mock of Object.values(api)) mock.mockReset();
});

afterEach(() => vi.useRealTimers());

describe('search', () => {
  it('needs two characters after trimming, and empties what the store held', () => {
    useFriendsStore.setState({ searchQuery: '', searchResults: [result('old', 'none')], searchLoading: true });
    renderPanel();
    type(' a ');
    tick(1000);
    expect(api.search).not.toHaveBeenCalled();
    expect(screen.getByText('Type at least 2 characters to start searching.')).toBeInTheDocument();
    expect(useFriendsStore.getState()).toMatchObject({ searchQuery: ' a ', searchResults: [], searchLoading: false });
  });

  it('waits 240 ms after the last change and searches once, for the trimmed query', async () => {
    api.search.mockResolvedValue([result('bob', 'none')]);
    renderPanel();
    type('bo');
    tick(200);
    type('bob ');
    tick(239);
    expect(api.search).not.toHaveBeenCalled();
    tick(1);
    expect(api.search).toHaveBeenCalledTimes(1);
    expect(api.search).toHaveBeenCalledWith('bob');
    expect(screen.getByText('Searching…')).toBeInTheDocument();
    await settle();
    expect(screen.getByText('Name bob')).toBeInTheDocument();
    expect(searchBox()).toHaveValue('bob ');
  });

  it('drops the answer of an older query, whichever answer comes first', async () => {
    const forBo = deferred<UserSearchResult[]>();
    const forBob = deferred<UserSearchResult[]>();
    api.search.mockImplementation((query: string) => (query === 'bo' ? forBo.promise : forBob.promise));
    renderPanel();
    type('bo');
    tick(240);
    type('bob');
    tick(240);
    await settle(() => forBob.resolve([result('bob', 'none')]));
    await settle(() => forBo.resolve([result('bo-old', 'none')]));
    expect(useFriendsStore.getState().searchResults.map((entry) => entry.userId)).toEqual(['bob']);
    expect(screen.queryByText('Name bo-old')).toBeNull();
  });

  it('shows no results after a failed search, without a toast', async () => {
    api.search.mockRejectedValue(apiError(500, {}));
    renderPanel();
    type('zz');
    tick(240);
    await settle();
    expect(screen.getByText('No users matched this search.')).toBeInTheDocument();
    expect(toasts()).toEqual([]);
  });

  it('searches again when mounted with a query in the store', async () => {
    useFriendsStore.setState({ searchQuery: 'car', searchResults: [result('carol', 'none')] });
    api.search.mockResolvedValue([result('carol', 'friends')]);
    renderPanel();
    // The stored results stay while the timer runs.
    expect(screen.getByText('Name carol')).toBeInTheDocument();
    tick(240);
    await settle();
    expect(api.search).toHaveBeenCalledWith('car');
    expect(screen.getByRole('button', { name: 'Send message' })).toBeInTheDocument();
  });
});

describe('result actions by relationship', () => {
  it.each<[string, UserSearchResult, Friend[], string[], string[]]>([
    ['a friend with a conversation', result('u', 'friends'), [friend('u', 'c1')], ['Open'], []],
    ['a friend without one', result('u', 'friends'), [friend('u')], ['Send message'], []],
    ['a friend missing from the overview', result('u', 'friends'), [], ['Send message'], []],
    ['a blocked person', result('u', 'blocked'), [], [], ['Blocked']],
    ['nobody yet', result('u', 'none'), [], ['Add friend'], []],
    ['a rejected request', result('u', 'rejected'), [], ['Add friend'], []],
    ['an incoming request', result('u', 'incoming', 'f1'), [], ['Accept', 'Reject'], []],
    ['an incoming request without its id', result('u', 'incoming'), [], [], []],
    ['an outgoing request', result('u', 'outgoing', 'f1'), [], ['Withdraw'], []],
    ['an outgoing request without its id', result('u', 'outgoing'), [], [], []],
  ])('%s', async (_name, entry, friends, buttons, chips) => {
    api.search.mockResolvedValue([entry]);
    useFriendsStore.setState({ friends, searchQuery: 'uu' });
    renderPanel();
    tick(240);
    await settle();
    const card = screen.getByText('Name u').closest('.friend-request-user-card') as HTMLElement;
    expect(within(card).queryAllByRole('button').map((button) => button.textContent)).toEqual(buttons);
    expect([...card.querySelectorAll('.panel-chip')].map((chip) => chip.textContent)).toEqual(chips);
  });

  it('opens the conversation of a friend with the friend record\u2019s conversation', async () => {
    api.search.mockResolvedValue([result('u', 'friends')]);
    useFriendsStore.setState({ friends: [friend('u', 'c1')], searchQuery: 'uu' });
    const { onOpenDirectMessage } = renderPanel();
    tick(240);
    await settle();
    fireEvent.click(screen.getByRole('button', { name: 'Open' }));
    expect(onOpenDirectMessage).toHaveBeenCalledWith({
      userId: 'u',
      username: 'u',
      displayName: 'Name u',
      avatarUrl: null,
      status: 'online',
      directConversationId: 'c1',
    });
  });

  it('follows the overview the hub reloads: an accepted request turns the card into a friend\u2019s', async () => {
    api.search.mockResolvedValue([result('u', 'outgoing', 'f1')]);
    useFriendsStore.setState({ overviewLoaded: true, outgoingRequests: [request('f1', 'u')], searchQuery: 'uu' });
    renderPanel();
    tick(240);
    await settle();
    expect(screen.getAllByRole('button', { name: 'Withdraw' })).toHaveLength(2);
    act(() => useFriendsStore.setState({ outgoingRequests: [], friends: [friend('u', 'c1')] }));
    expect(screen.queryByRole('button', { name: 'Withdraw' })).toBeNull();
    expect(screen.getByRole('button', { name: 'Open' })).toBeInTheDocument();
    expect(api.search).toHaveBeenCalledTimes(1);
  });
});

describe('request actions', () => {
  it('accepts from a search result: request, overview, search again, open the conversation, toast, in that order', async () => {
    const order: string[] = [];
    api.search.mockImplementation(async (query: string) => {
      order.push(`search ${query}`);
      return [result('u', order.includes('accept') ? 'friends' : 'incoming', 'f1')];
    });
    api.acceptRequest.mockImplementation(async (id: string) => order.push(`accept ${id}`) && 'accept');
    useFriendsStore.setState({ searchQuery: 'uu' });
    const onRefreshOverview = vi.fn(async () => {
      order.push('overview');
      useFriendsStore.setState({ friends: [friend('u', 'c9')] });
    });
    const onOpenDirectMessage = vi.fn(() => order.push('open'));
    renderPanel({ onRefreshOverview, onOpenDirectMessage });
    tick(240);
    await settle();
    order.length = 0;

    fireEvent.click(screen.getByRole('button', { name: 'Accept' }));
    await settle();
    await settle();
    expect(order).toEqual(['accept f1', 'overview', 'search uu', 'open']);
    expect(onOpenDirectMessage).toHaveBeenCalledWith(expect.objectContaining({ userId: 'u', status: 'idle', directConversationId: 'c9' }));
    expect(toasts()).toEqual([{ message: 'Friend request accepted', type: 'success' }]);
  });

  it('stops at a failed request with the service\u2019s text or the action\u2019s own', async () => {
    useFriendsStore.setState({ incomingRequests: [request('f1', 'u1')], outgoingRequests: [request('f2', 'u2')] });
    api.acceptRequest.mockRejectedValue(apiError(404, { code: 'friends.unknown_code' }));
    api.cancelRequest.mockRejectedValue(new AxiosError('Network Error', 'ERR_NETWORK'));
    const { onRefreshOverview, onOpenDirectMessage } = renderPanel();
    fireEvent.click(screen.getByRole('button', { name: 'Accept' }));
    fireEvent.click(screen.getByRole('button', { name: 'Withdraw' }));
    await settle();
    expect(toasts()).toEqual([
      { message: 'The friend request could not be accepted.', type: 'error' },
      { message: expect.stringMatching(/.+/), type: 'error' },
    ]);
    expect(toasts()[1]!.message).not.toBe('The friend request could not be cancelled.');
    expect(onRefreshOverview).not.toHaveBeenCalled();
    expect(onOpenDirectMessage).not.toHaveBeenCalled();
    expect(screen.getByRole('button', { name: 'Accept' })).toBeEnabled();
  });

  it('keeps each action\u2019s button busy until its own request ends', async () => {
    const first = deferred<unknown>();
    const second = deferred<unknown>();
    api.acceptRequest.mockImplementation((id: string) => (id === 'f1' ? first.promise : second.promise));
    useFriendsStore.setState({ incomingRequests: [request('f1', 'u1'), request('f2', 'u2')] });
    renderPanel();
    const card = (userId: string) => screen.getByText(`Name ${userId}`).closest('.friend-request-user-card') as HTMLElement;

    fireEvent.click(within(card('u1')).getByRole('button', { name: 'Accept' }));
    fireEvent.click(within(card('u2')).getByRole('button', { name: 'Accept' }));
    expect(within(card('u1')).getByRole('button', { name: 'Accepting…' })).toBeDisabled();
    expect(within(card('u2')).getByRole('button', { name: 'Accepting…' })).toBeDisabled();
    // Rejecting is a key of its own and stays available.
    expect(within(card('u1')).getByRole('button', { name: 'Reject' })).toBeEnabled();

    await settle(() => first.resolve({}));
    await settle();
    expect(within(card('u1')).getByRole('button', { name: 'Accept' })).toBeEnabled();
    expect(within(card('u2')).getByRole('button', { name: 'Accepting…' })).toBeDisabled();
    await settle(() => second.resolve({}));
    await settle();
    expect(within(card('u2')).getByRole('button', { name: 'Accept' })).toBeEnabled();
  });

  it('sends one request for a double click', async () => {
    const pending = deferred<unknown>();
    api.sendRequest.mockReturnValue(pending.promise);
    api.search.mockResolvedValue([result('u', 'none')]);
    useFriendsStore.setState({ searchQuery: 'uu' });
    renderPanel();
    tick(240);
    await settle();
    const button = screen.getByRole('button', { name: 'Add friend' });
    fireEvent.click(button);
    fireEvent.click(button);
    expect(api.sendRequest).toHaveBeenCalledTimes(1);
    await settle(() => pending.resolve({}));
  });

  it('refreshes the search for what the field holds after the action, never the older query', async () => {
    const sent = deferred<unknown>();
    api.sendRequest.mockReturnValue(sent.promise);
    api.search.mockImplementation(async (query: string) => [result('u', 'none'), result(query, 'none')]);
    useFriendsStore.setState({ searchQuery: 'uu' });
    renderPanel();
    tick(240);
    await settle();
    fireEvent.click(within(screen.getByText('Name u').closest('.friend-request-user-card') as HTMLElement).getByRole('button', { name: 'Add friend' }));

    // The user types on while the request runs; the newer search answers first.
    type('uvw');
    tick(240);
    await settle();
    expect(useFriendsStore.getState().searchResults.map((entry) => entry.userId)).toEqual(['u', 'uvw']);

    api.search.mockClear();
    await settle(() => sent.resolve({}));
    await settle();
    expect(api.search).toHaveBeenCalledTimes(1);
    expect(api.search).toHaveBeenCalledWith('uvw');
    expect(useFriendsStore.getState().searchResults.map((entry) => entry.userId)).toEqual(['u', 'uvw']);
    expect(toasts()).toEqual([{ message: 'Friend request sent', type: 'success' }]);
  });

  it('drops a refresh answer when a newer search started meanwhile', async () => {
    const refresh = deferred<UserSearchResult[]>();
    api.rejectRequest.mockResolvedValue(undefined);
    api.search.mockResolvedValueOnce([result('u', 'incoming', 'f1')]);
    useFriendsStore.setState({ searchQuery: 'uu' });
    renderPanel();
    tick(240);
    await settle();
    api.search.mockReturnValueOnce(refresh.promise).mockResolvedValueOnce([result('newer', 'none')]);
    fireEvent.click(screen.getByRole('button', { name: 'Reject' }));
    await settle();
    type('newer');
    tick(240);
    await settle();
    await settle(() => refresh.resolve([result('u', 'rejected')]));
    expect(useFriendsStore.getState().searchResults.map((entry) => entry.userId)).toEqual(['newer']);
    expect(toasts()).toEqual([{ message: 'Friend request rejected', type: 'info' }]);
  });
});

describe('sections', () => {
  it('lists the requests both ways with their counts, presence and time', () => {
    useFriendsStore.setState({ incomingRequests: [request('f1', 'u1'), request('f2', 'u2')], outgoingRequests: [request('f3', 'u3')] });
    renderPanel();
    expect(screen.getByText('2 pending requests')).toBeInTheDocument();
    expect(screen.getByText('1 sent request')).toBeInTheDocument();
    const outgoing = screen.getByText('Name u3').closest('.friend-request-user-card') as HTMLElement;
    expect(within(outgoing).getByText('Pending')).toHaveClass('panel-chip');
    const meta = within(outgoing).getByText('Do not disturb', { exact: false }).closest('.friend-request-user-meta');
    const time = new Intl.DateTimeFormat('en-US', { day: 'numeric', month: 'short', hour: '2-digit', minute: '2-digit' }).format(
      Date.parse('2026-03-04T05:06:00.000Z'),
    );
    expect(meta).toHaveTextContent(` / ${time}`);
    expect(within(outgoing).getByText((_, element) => element?.classList.contains('friend-request-user-handle') === true && element.textContent === '@u3')).toBeInTheDocument();
  });

  it('hides the request sections without requests and asks for the group dialog', () => {
    const { onCreateGroup } = renderPanel();
    expect(screen.queryByText(/pending requests|sent requests/)).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: 'Create group' }));
    expect(onCreateGroup).toHaveBeenCalledWith();
  });

  const contact = (overrides: Partial<DirectContact>): DirectContact => ({
    userId: 'p',
    username: 'p',
    displayName: 'P',
    avatarUrl: null,
    status: 'online',
    directConversationId: null,
    friendsSince: null,
    isFriend: false,
    sharedServers: [],
    sharedServerLabel: 'No shared server',
    ...overrides,
  });

  it.each([
    [contact({ isFriend: true }), true, 'You do not currently have a shared server with this friend.'],
    [contact({ isFriend: false }), false, 'You do not currently share a server with this user.'],
  ])('shows the selected person without shared servers (friend: %#)', (selected, removable, text) => {
    renderPanel({ selectedContact: selected });
    expect(screen.getByText(text)).toBeInTheDocument();
    expect(screen.queryByRole('button', { name: 'Remove friend' }) !== null).toBe(removable);
  });

  it('lists shared servers and removes a friend without searching again', async () => {
    api.removeFriend.mockResolvedValue(undefined);
    const servers = [makeServer({ id: 's1', name: 'Lounge', memberCount: 12 }), makeServer({ id: 's2', name: 'study', iconUrl: 'https://cdn.test/s.png' })];
    const { onRefreshOverview } = renderPanel({ selectedContact: contact({ isFriend: true, sharedServers: servers }) });
    expect(screen.getByText('12 people')).toBeInTheDocument();
    expect(screen.getByText('L')).toBeInTheDocument();
    expect(screen.getByRole('img', { name: 'study' })).toHaveAttribute('src', 'https://cdn.test/s.png');

    fireEvent.click(screen.getByRole('button', { name: 'Remove friend' }));
    expect(screen.getByRole('button', { name: 'Removing…' })).toBeDisabled();
    await settle();
    expect(api.removeFriend).toHaveBeenCalledWith('p');
    expect(onRefreshOverview).toHaveBeenCalledTimes(1);
    expect(api.search).not.toHaveBeenCalled();
    expect(toasts()).toEqual([{ message: 'Friend removed', type: 'info' }]);
  });
});
