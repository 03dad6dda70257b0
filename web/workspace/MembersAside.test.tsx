import { act, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { MemberDirectoryPage, Role, ServerMember } from '../core/records';
import { MembersAside } from './MembersAside';
import { useServerStore } from '../core/stores';
import { makeMember, makeServer } from '../core/test/storeFactories';
import { apiError, me, resetStores, toastTexts } from '../core/test/adminFixtures';

const api = vi.hoisted(() => ({
  getMemberDirectoryPage: vi.fn(),
  updateMemberRoles: vi.fn(),
  applyMemberTimeout: vi.fn(),
  getServer: vi.fn(),
  getMembers: vi.fn(),
}));
vi.mock('../core/api', async (importOriginal) => {
  const actual = await importOriginal<typeof import('../core/api')>();
  return { ...actual, serverApi: { ...actual.serverApi, ...api } };
});
const initials = vi.hoisted(() => ({ names: [] as string[] }));
vi.mock('../core/format', async (importOriginal) => {
  const actual = await importOriginal<typeof import('../core/format')>();
  return {
    ...actual,
    avatarInitial: (name: string) => {
      initials.names.push(name);
      return actual.avatarInitial(name);
    },
  };
});

const crew: Role = { id: 'crew', serverId: 's', name: 'Crew', colorHex: '#f2b45a', position: 1, permissions: [], isSystemDefault: false, displaySeparately: true, mentionable: false } as Role;
const person = (index: number, overrides: Partial<ServerMember> = {}) =>
  makeMember({ userId: `u${String(index).padStart(3, '0')}`, displayName: `Person ${String(index).padStart(3, '0')}`, status: 'offline', avatarUrl: null, ...overrides });
const self = makeMember({ userId: me.id, displayName: 'Me', avatarUrl: null });
const bob = makeMember({ userId: 'bob', displayName: 'Bob', avatarUrl: null, status: 'online' });
const crowd = (count: number) => Array.from({ length: count }, (_, index) => person(index + 1));
const server = makeServer({ id: 's', name: 'Crowd', ownerId: me.id, memberCount: 300 });
const refresh = vi.fn(async () => undefined);

function mount(directory: ServerMember[], nextCursor: string | null = null) {
  const store = useServerStore.getState();
  store.setServers([server]);
  store.setActiveServer('s');
  store.setRoles('s', [crew]);
  store.setMembers('s', [self, bob, ...crowd(298)]);
  store.setMemberDirectoryPage('s', { members: directory, nextCursor });
  return render(<MembersAside server={server} onRefreshServer={refresh} />);
}

const cards = () => document.querySelectorAll('.member-card');
// Cards are named from their content, which is slow to work out for hundreds of them: the list's own button by its text.
const moreButton = (text: string) => screen.getByText(text, { selector: 'button' });
// A card is named by what it shows: the name, then the status.
const card = (name: string) => screen.getByRole('button', { name: (shown) => shown.startsWith(`${name} `) });
const titles = () => [...document.querySelectorAll('.member-group-title')].map((title) => title.textContent);
const scroller = () => document.querySelector('.members-scroll') as HTMLElement;

function tallList() {
  vi.spyOn(HTMLElement.prototype, 'scrollHeight', 'get').mockReturnValue(10_000);
  vi.spyOn(HTMLElement.prototype, 'clientHeight', 'get').mockReturnValue(500);
}

beforeEach(() => {
  resetStores();
  initials.names = [];
  for (const mock of Object.values(api)) mock.mockReset();
  refresh.mockClear();
});
afterEach(() => vi.restoreAllMocks());

describe('groups and cards', () => {
  it('groups by hoisted role, online and offline, with counts only once the directory is complete', () => {
    const rows = [self, { ...bob, roleIds: ['crew'] }, person(1), person(2, { status: 'idle', isMuted: true })];
    const view = mount(rows, 'more');
    expect(titles()).toEqual(['Crew', 'Online', 'Offline']);
    expect(within(card('Person 002')).getByText('Muted on the server')).toBeInTheDocument();
    act(() => useServerStore.getState().setMemberDirectoryPage('s', { members: rows, nextCursor: null }));
    expect(titles()).toEqual(['Crew — 1', 'Online — 2', 'Offline — 1']);
    view.unmount();
  });

  it('a presence change re-renders only the card of that member', () => {
    mount([self, bob, ...crowd(20)]);
    initials.names = [];
    act(() => useServerStore.getState().updateMemberStatus('u005', 'online'));
    expect(initials.names).toEqual(['Person 005']);
  });
});

describe('visible count and loading', () => {
  it('renders 120, then 80 more per press or scroll near the end, then asks for the next page', () => {
    tallList();
    mount(crowd(300), 'cursor-2');
    expect(cards()).toHaveLength(120);
    fireEvent.click(moreButton('Show more members'));
    expect(cards()).toHaveLength(200);
    expect(api.getMemberDirectoryPage).not.toHaveBeenCalled();
    api.getMemberDirectoryPage.mockReturnValue(new Promise(() => undefined));
    // Read at its end, the list keeps revealing, then asks for the next page.
    vi.spyOn(HTMLElement.prototype, 'scrollTop', 'get').mockReturnValue(10_000 - 500 - 240);
    fireEvent.scroll(scroller());
    expect(cards()).toHaveLength(300);
    expect(api.getMemberDirectoryPage).toHaveBeenCalledWith('s', 'cursor-2');
    expect(moreButton('Loading...')).toBeDisabled();
  });

  it('a list that does not fill its column reveals and loads by itself until the directory ends', async () => {
    const pages: Record<string, MemberDirectoryPage> = {
      p2: { members: crowd(240).slice(120), nextCursor: 'p3' },
      p3: { members: crowd(300).slice(240), nextCursor: null },
    };
    api.getMemberDirectoryPage.mockImplementation(async (_server: string, cursor: string) => pages[cursor]);
    mount(crowd(120), 'p2');
    await vi.waitFor(() => expect(api.getMemberDirectoryPage.mock.calls.map((call) => call[1])).toEqual(['p2', 'p3']));
    await vi.waitFor(() => expect(cards()).toHaveLength(300));
    expect(api.getMemberDirectoryPage.mock.calls.map((call) => call[1])).toEqual(['p2', 'p3']);
    expect(screen.queryByText(/more members/, { selector: 'button' })).toBeNull();
  });

  it('a failing page stops the automatic loading until the reader scrolls', async () => {
    api.getMemberDirectoryPage.mockRejectedValue(apiError(500, {}));
    mount(crowd(10), 'p2');
    await vi.waitFor(() => expect(toastTexts('error')).toEqual(['The member directory could not be loaded.']));
    await act(async () => {
      await new Promise((resolve) => setTimeout(resolve, 20));
    });
    expect(api.getMemberDirectoryPage).toHaveBeenCalledTimes(1);
    fireEvent.scroll(scroller());
    await vi.waitFor(() => expect(api.getMemberDirectoryPage).toHaveBeenCalledTimes(2));
    fireEvent.click(moreButton('Load more members'));
    await vi.waitFor(() => expect(api.getMemberDirectoryPage).toHaveBeenCalledTimes(3));
  });
});

describe('the card menu', () => {
  const openMenu = (name: string, x = 300, y = 200) => fireEvent.contextMenu(card(name), { clientX: x, clientY: y });
  const roleRow = () => screen.getByRole('menuitemcheckbox', { name: /Crew/ });

  it('toggles a role at once, regrouping the card, and takes it back when the service refuses', async () => {
    let refuse: (error: unknown) => void = () => undefined;
    api.updateMemberRoles.mockReturnValue(new Promise((_resolve, reject) => (refuse = reject)));
    mount([self, bob, person(1)]);
    expect(titles()).toEqual(['Online — 2', 'Offline — 1']);
    openMenu('Bob');
    fireEvent.click(roleRow());
    expect(roleRow()).toHaveAttribute('aria-checked', 'true');
    expect(roleRow()).toBeDisabled();
    expect(titles()).toEqual(['Crew — 1', 'Online — 1', 'Offline — 1']);
    expect(api.updateMemberRoles).toHaveBeenCalledWith('s', 'bob', ['crew']);
    await act(async () => refuse(apiError(500, {})));
    expect(roleRow()).toHaveAttribute('aria-checked', 'false');
    expect(titles()).toEqual(['Online — 2', 'Offline — 1']);
    expect(toastTexts('error')).toEqual(['The member roles could not be updated.']);
    expect(refresh).toHaveBeenCalledTimes(1);
  });

  it('an invalid custom timeout says so and sends nothing; a preset is sent', async () => {
    api.applyMemberTimeout.mockResolvedValue(undefined);
    mount([self, bob]);
    openMenu('Bob');
    fireEvent.click(screen.getByRole('menuitemcheckbox', { name: 'Timeout' }));
    const dialog = screen.getByRole('dialog', { name: 'Timeout' });
    fireEvent.click(within(dialog).getByRole('button', { name: 'Custom' }));
    fireEvent.change(dialog.querySelector('input[type="datetime-local"]')!, { target: { value: '2001-01-01T10:00' } });
    fireEvent.click(within(dialog).getByRole('button', { name: 'Timeout' }));
    expect(toastTexts('error')).toEqual(['Choose a valid timeout duration.']);
    expect(api.applyMemberTimeout).not.toHaveBeenCalled();
    fireEvent.click(within(dialog).getByRole('button', { name: '6 hours' }));
    fireEvent.change(within(dialog).getByRole('textbox'), { target: { value: '   ' } });
    fireEvent.click(within(dialog).getByRole('button', { name: 'Timeout' }));
    await vi.waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
    expect(api.applyMemberTimeout).toHaveBeenCalledWith('s', 'bob', { durationMinutes: 360, untilUtc: null, reason: null });
    expect(card('Bob').querySelector('.member-timeout-mark')).not.toBeNull();
  });

  it('offers no profile and no copying of the id', () => {
    mount([self, bob]);
    openMenu('Bob');
    const labels = [...screen.getByRole('menu', { name: 'Bob' }).querySelectorAll('.member-context-item')]
      .filter((item) => !item.closest('.member-role-submenu'))
      .map((item) => item.textContent);
    expect(labels).toEqual(['Manage roles›', 'Message', 'Block', 'Mute for me', 'Timeout', 'Mute on server', 'Ban', 'Remove from server']);
  });

  it.each([
    ['the role list of the submenu', () => document.querySelector('.member-role-submenu-list')!, false],
    ['the member list behind it', () => scroller(), true],
  ])('a scroll of %s closes the menu: %s', (_name, target, closed) => {
    mount([self, bob]);
    openMenu('Bob');
    fireEvent.scroll(target());
    expect(screen.queryByRole('menu', { name: 'Bob' }) === null).toBe(closed);
  });

  it('opens as if 520 px tall and not at all on the own card without role rights', () => {
    const notMine = { ...server, ownerId: 'someone', currentUserPermissions: ['MuteMembers' as const] };
    mount([self, bob]).rerender(<MembersAside server={notMine} onRefreshServer={refresh} />);
    act(() => useServerStore.getState().setServers([notMine]));
    openMenu('Me');
    expect(screen.queryByRole('menu')).toBeNull();
    openMenu('Bob', 200, 700);
    const menu = screen.getByRole('menu', { name: 'Bob' });
    expect(menu.style.top).toBe(`${window.innerHeight - 532}px`);
  });
});
