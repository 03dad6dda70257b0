import { act, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { Channel, PermissionName, Role, Server, ServerMember, VoiceParticipant } from '../../../core/records';
import { useSettingsStore } from '../../../core/settings/settingsStore';
import { useFriendsStore, useServerStore, useVoiceStore } from '../../../core/stores';
import { useMemberPopoutStore } from '../../../core/stores/memberPopoutStore';
import type { ScreenShareInfo } from '../../../core/stores/voiceStore';
import { makeChannel, makeMember, makeParticipant, makeServer } from '../../../core/test/storeFactories';
import { apiError, me, resetStores, toastTexts } from '../../../core/test/adminFixtures';
import { ChannelSidebar } from '../ChannelSidebar';

const api = vi.hoisted(() => ({ moveMemberVoiceChannel: vi.fn(), updateMemberMute: vi.fn(), reorderChannelLayout: vi.fn() }));
vi.mock('../../../core/api', async (importOriginal) => {
  const actual = await importOriginal<typeof import('../../../core/api')>();
  return { ...actual, serverApi: { ...actual.serverApi, ...api } };
});

const channel = (id: string, position: number, type: Channel['type']) => makeChannel({ id, serverId: 's', name: id, categoryId: null, position, type });
const channels = [channel('general', 0, 'text'), channel('alpha', 1, 'voice'), channel('beta', 2, 'voice')];
const moderator: Role = { id: 'mod', serverId: 's', name: 'Mod', colorHex: null, position: 2, permissions: [], isSystemDefault: false, displaySeparately: false, mentionable: false } as Role;
const helper: Role = { ...moderator, id: 'helper', name: 'Helper', position: 1 };

const bob = makeMember({ userId: 'bob', displayName: 'Bob', avatarUrl: null });
const caz = makeMember({ userId: 'carol', displayName: 'Carol', nickname: 'Caz', avatarUrl: null });
const robot = makeMember({ userId: 'robot', displayName: 'Robot', isBot: true, avatarUrl: null });
const self = makeMember({ userId: me.id, displayName: 'Me', avatarUrl: null, roleIds: ['mod'] });

interface Setup {
  permissions?: PermissionName[];
  mine?: boolean;
  members?: ServerMember[];
  alpha?: VoiceParticipant[];
  connected?: boolean;
  servers?: Server[];
}

function mount({ permissions = [], mine = false, members = [self, bob, caz, robot], alpha, connected = false, servers = [] }: Setup = {}) {
  const shown = makeServer({ id: 's', name: 'Lounge', ownerId: mine ? me.id : 'owner', currentUserPermissions: permissions, memberCount: 4 });
  const store = useServerStore.getState();
  store.setServers([shown, ...servers]);
  store.setActiveServer('s');
  store.setCategories('s', []);
  store.setChannels('s', channels);
  store.setMembers('s', members);
  store.setRoles('s', [moderator, helper]);
  const people = alpha ?? [makeParticipant({ userId: 'bob', displayName: 'Bob' })];
  if (connected) useVoiceStore.setState({ activeChannelId: 'alpha', participants: people });
  else useVoiceStore.setState({ channelParticipants: { alpha: people } });
  const props = {
    onOpenDirectMessage: vi.fn(),
    onInviteToServer: vi.fn(async () => undefined),
    onUpdateBlockedUser: vi.fn(async () => undefined),
  };
  render(<ChannelSidebar server={shown} onSelectChannel={vi.fn()} onRefreshStructure={vi.fn(async () => undefined)} {...props} />);
  return props;
}

const entry = (name: string) => screen.getByText(name, { selector: '.voice-mini-user-name' }).closest('.voice-mini-user') as HTMLElement;
const rowShell = (name: string) => screen.getByRole('button', { name: new RegExp(`^${name}`) }).closest('.channel-row-shell') as HTMLElement;
const menu = () => document.querySelector('.voice-user-menu') as HTMLElement | null;
const menuTexts = () => [...menu()!.querySelectorAll(':scope > .member-context-item, :scope > .member-context-manage > .member-context-item, .member-context-volume-header span, :scope > .member-context-volume-group > .member-context-item')].map((node) => node.textContent!.replace('›', ''));
const share = (userId: string): ScreenShareInfo => ({ userId, displayName: userId, label: '', surfaceLabel: '', isLocal: false, videoTrack: null, audioTrack: null });

/** A mouse drag of the element onto the target, through the window listeners of the pointer protocol. */
function dragOnto(element: Element, target: Element | null) {
  fireEvent.pointerDown(element, { button: 0, clientX: 10, clientY: 10, pointerType: 'mouse' });
  fireEvent.pointerMove(window, { clientX: 30, clientY: 30, buttons: 1 });
  if (target) fireEvent.pointerMove(target, { clientX: 40, clientY: 40, buttons: 1 });
  fireEvent.pointerUp(window, { clientX: 40, clientY: 40 });
}

beforeEach(() => {
  resetStores();
  useSettingsStore.setState({ localMutedUsersByServer: {}, memberVolumesByServer: {} });
  useFriendsStore.setState({ blockedUsers: [] });
  useMemberPopoutStore.setState({ popout: null });
  for (const mock of Object.values(api)) mock.mockReset();
  Object.assign(window, { innerWidth: 1280, innerHeight: 800 });
});

afterEach(() => {
  document.body.className = '';
});

describe('a voice user entry', () => {
  const speakingBob = makeParticipant({ userId: 'bob', displayName: 'Bob', isSpeaking: true });
  const marksOf = (name: string) => ({
    speaking: entry(name).querySelector('.voice-mini-user-name')!.classList.contains('is-speaking'),
    icons: [...entry(name).querySelectorAll('.voice-mini-user-icon')].map((icon) => `${icon.className.replace('voice-mini-user-icon ', '')}: ${icon.getAttribute('title')}`),
    // The LIVE button stands beside the entry's own button.
    live: entry(name).closest('.voice-mini-user-entry')?.querySelector('.voice-stream-badge')?.textContent ?? null,
  });

  it.each<[string, Setup & { localMuted?: string[]; deafened?: boolean; shares?: string[] }, string, ReturnType<typeof marksOf>]>([
    [
      'in a channel the viewer is not in: names only',
      { alpha: [{ ...speakingBob, isMuted: true }], members: [self, { ...bob, isMuted: true }], localMuted: ['bob'], shares: ['bob'] },
      'Bob',
      { speaking: false, icons: [], live: null },
    ],
    ['a speaker of the viewer’s channel', { connected: true, alpha: [speakingBob] }, 'Bob', { speaking: true, icons: [], live: null }],
    [
      'a locally muted speaker: not speaking, the headphones',
      { connected: true, alpha: [speakingBob], localMuted: ['bob'] },
      'Bob',
      { speaking: false, icons: ['is-danger: Muted only for you'], live: null },
    ],
    [
      'server-muted with the microphone on: the red crossed microphone',
      { connected: true, alpha: [makeParticipant({ userId: 'bob', displayName: 'Bob' })], members: [self, { ...bob, isMuted: true }] },
      'Bob',
      { speaking: false, icons: ['is-danger: Muted on the server'], live: null },
    ],
    [
      'the microphone off, sharing a screen',
      { connected: true, alpha: [makeParticipant({ userId: 'bob', displayName: 'Bob', isMuted: true, isSpeaking: true })], shares: ['bob'] },
      'Bob',
      { speaking: false, icons: ['is-muted: Microphone off'], live: 'LIVE' },
    ],
    [
      'the viewer: never locally muted, deafened shows',
      { connected: true, alpha: [makeParticipant({ userId: me.id, displayName: 'Me', isSpeaking: true })], localMuted: [me.id], deafened: true },
      'Me',
      { speaking: true, icons: ['is-danger: Sound off'], live: null },
    ],
  ])('%s', (_name, setup, who, expected) => {
    useSettingsStore.setState({ localMutedUsersByServer: { s: setup.localMuted ?? [] } });
    useVoiceStore.setState({ isDeafened: setup.deafened ?? false, screenShares: (setup.shares ?? []).map(share) });
    mount(setup);
    expect(marksOf(who)).toEqual(expected);
  });

  it('counts the live room of the connected channel in the row badge', () => {
    useVoiceStore.setState({ channelParticipants: { alpha: [makeParticipant({ userId: 'stale' })] } });
    mount({ connected: true, alpha: [makeParticipant({ userId: 'bob', displayName: 'Bob' }), makeParticipant({ userId: 'carol', displayName: 'Carol' })] });
    expect(within(rowShell('alpha')).getByRole('button', { name: /^alpha/ }).textContent).toContain('2');
    expect(document.querySelectorAll('.voice-mini-user')).toHaveLength(2);
  });

  it('opens the member card on click, and the LIVE badge toggles the shown stream without it', () => {
    useVoiceStore.setState({ screenShares: [share('bob')], activeScreenShareUserId: 'bob' });
    mount({ connected: true });
    fireEvent.click(screen.getByRole('button', { name: 'LIVE' }));
    expect(useVoiceStore.getState().activeScreenShareUserId).toBeNull();
    expect(useMemberPopoutStore.getState().popout).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: 'LIVE' }));
    expect(useVoiceStore.getState().activeScreenShareUserId).toBe('bob');

    fireEvent.click(entry('Bob'));
    expect(useMemberPopoutStore.getState().popout).toMatchObject({ serverId: 's', userId: 'bob', source: 'member-list' });
  });

  it('leaves someone the member list does not know to the channel row: its menu opens', () => {
    mount({ mine: true, alpha: [makeParticipant({ userId: 'ghost', displayName: 'Ghost' })] });
    fireEvent.click(entry('Ghost'));
    expect(useMemberPopoutStore.getState().popout).toBeNull();
    fireEvent.contextMenu(entry('Ghost'), { clientX: 50, clientY: 50 });
    expect(menu()).toBeNull();
    expect(document.querySelector('.channel-context-menu.is-entity-menu')?.getAttribute('aria-label')).toBe('alpha');
  });
});

describe('the voice-user menu', () => {
  const openFor = (name: string, x = 100, y = 100) => fireEvent.contextMenu(entry(name), { clientX: x, clientY: y });
  const other = (id: string, name: string, permissions: PermissionName[] = ['CreateInvites']) =>
    makeServer({ id, name, ownerId: 'x', currentUserPermissions: permissions, memberCount: 1234 });

  it.each<[string, Setup, string, string[]]>([
    ['another member, for a plain member', {}, 'Bob', ['Open profile', 'Message', 'Block', 'User volume', 'Mute for me']],
    ['the viewer', { alpha: [makeParticipant({ userId: me.id, displayName: 'Me' })] }, 'Me', ['Open profile']],
    ['a bot', { alpha: [makeParticipant({ userId: 'robot', displayName: 'Robot' })] }, 'Robot', ['Open profile', 'User volume', 'Mute for me']],
    // Moderators move people by dragging them: the menu holds no moderation.
    ['another member, for the owner', { mine: true }, 'Bob', ['Open profile', 'Message', 'Block', 'User volume', 'Mute for me']],
    [
      'the viewer, who may move members',
      { permissions: ['MoveMembers'], alpha: [makeParticipant({ userId: me.id, displayName: 'Me' })] },
      'Me',
      ['Open profile'],
    ],
    [
      'a member whose top role is not below the moderator’s',
      { permissions: ['MoveMembers', 'MuteMembers'], members: [self, { ...bob, roleIds: ['mod'] }] },
      'Bob',
      ['Open profile', 'Message', 'Block', 'User volume', 'Mute for me'],
    ],
    [
      'an invite where a loaded list lacks the member',
      { servers: [other('b', 'Zeta'), other('a', 'Alpha'), other('c', 'Unloaded'), other('d', 'Has bob'), other('e', 'No right', [])] },
      'Bob',
      ['Open profile', 'Message', 'Invite to server', 'Block', 'User volume', 'Mute for me'],
    ],
  ])('%s', (_name, setup, who, expected) => {
    for (const id of ['a', 'b', 'e']) useServerStore.getState().setMembers(id, []);
    useServerStore.getState().setMembers('d', [bob]);
    mount(setup);
    openFor(who);
    expect(menuTexts()).toEqual(expected);
    if (expected.includes('Invite to server')) {
      const rows = [...menu()!.querySelectorAll('.member-role-menu-item strong')].map((node) => node.textContent);
      expect(rows).toEqual(['Alpha', 'Zeta']);
      expect(menu()!.querySelector('.member-role-menu-item')?.textContent).toContain('1,234 members');
    }
  });

  it('says whether the invite submenu is open, which its keys open and close', () => {
    useServerStore.getState().setMembers('a', []);
    mount({ servers: [other('a', 'Alpha')] });
    openFor('Bob');
    const item = screen.getByRole('menuitem', { name: /Invite to server/ });
    const press = (key: string) => fireEvent.keyDown(document.activeElement!, { key });
    item.focus();
    expect(item).toHaveAttribute('aria-expanded', 'false');
    press('ArrowRight');
    expect(item).toHaveAttribute('aria-expanded', 'true');
    expect(document.activeElement?.textContent).toContain('Alpha');
    press('Escape');
    expect(item).toHaveAttribute('aria-expanded', 'false');
    expect(document.activeElement).toBe(item);
    expect(menu()).not.toBeNull();
  });

  it('has no invite when the only inviting servers are not loaded or already hold the member', () => {
    useServerStore.getState().setMembers('d', [bob]);
    mount({ servers: [other('c', 'Unloaded'), other('d', 'Has bob')] });
    openFor('Bob');
    expect(menuTexts()).not.toContain('Invite to server');
  });

  it.each([
    ['in the middle', 300, 200, { left: '300px', top: '200px' }, 'is-right'],
    ['near the right edge: clamped, submenus to the left', 1250, 200, { left: `${1280 - 232 - 12}px`, top: '200px' }, 'is-left'],
    ['near the bottom', 300, 790, { left: '300px', top: `${800 - 320 - 12}px` }, 'is-right'],
  ])('placed %s', (_name, x, y, position, side) => {
    mount({ mine: true });
    openFor('Bob', x, y);
    expect({ left: menu()!.style.left, top: menu()!.style.top }).toEqual(position);
    for (const group of menu()!.querySelectorAll('.member-context-manage, .member-role-submenu')) expect(group.classList.contains(side)).toBe(true);
  });

  it('mutes locally with a toast and keeps the menu; the volume is stored, and 100 forgets it', () => {
    mount();
    openFor('Bob');
    fireEvent.click(within(menu()!).getByRole('menuitemcheckbox', { name: 'Mute for me' }));
    expect(useSettingsStore.getState().localMutedUsersByServer).toEqual({ s: ['bob'] });
    expect(toastTexts('success')).toEqual(['Bob is now muted only for you']);
    expect(menu()).not.toBeNull();

    const slider = within(menu()!).getByRole('slider', { name: 'Volume of this user for you' });
    fireEvent.change(slider, { target: { value: '150' } });
    expect(useSettingsStore.getState().memberVolumesByServer).toEqual({ s: { bob: 150 } });
    expect(menu()!.querySelector('.member-context-volume-header strong')?.textContent).toBe('150%');
    fireEvent.change(slider, { target: { value: '100' } });
    expect(useSettingsStore.getState().memberVolumesByServer).toEqual({});

    fireEvent.click(within(menu()!).getByRole('menuitemcheckbox', { name: 'Mute for me' }));
    expect(toastTexts('success').at(-1)).toBe('Local mute was removed for Bob');
    fireEvent.keyDown(window, { key: 'Escape' });
    expect(menu()).toBeNull();
  });
});

describe('dragging a voice user', () => {
  it('moves them to another voice channel once, pending until the service answered and the event took them out', async () => {
    let answer: () => void = () => undefined;
    api.moveMemberVoiceChannel.mockImplementation(() => new Promise<void>((resolve) => (answer = resolve)));
    mount({ mine: true });
    dragOnto(entry('Bob'), rowShell('beta'));
    expect(api.moveMemberVoiceChannel.mock.calls).toEqual([['s', 'bob', 'beta']]);
    expect(entry('Bob').classList.contains('is-pending')).toBe(true);
    // Nothing changes in the lists until the realtime event.
    expect(useVoiceStore.getState().channelParticipants).toEqual({ alpha: [expect.objectContaining({ userId: 'bob' })] });
    // A second drag is refused while the move runs.
    dragOnto(entry('Bob'), rowShell('beta'));
    expect(api.moveMemberVoiceChannel).toHaveBeenCalledTimes(1);

    await act(async () => answer());
    expect(entry('Bob').classList.contains('is-pending')).toBe(true);
    act(() => {
      useVoiceStore.getState().removeChannelParticipant('alpha', 'bob');
      useVoiceStore.getState().upsertChannelParticipant('beta', makeParticipant({ userId: 'bob', displayName: 'Bob' }));
    });
    expect(entry('Bob').closest('.channel-row-shell')).toBe(rowShell('beta'));
    expect(entry('Bob').classList.contains('is-pending')).toBe(false);
  });

  it('marks the target row while dragging and shows the preview', () => {
    mount({ mine: true });
    fireEvent.pointerDown(entry('Bob'), { button: 0, clientX: 10, clientY: 10, pointerType: 'mouse' });
    fireEvent.pointerMove(window, { clientX: 30, clientY: 30, buttons: 1 });
    fireEvent.pointerMove(rowShell('beta'), { clientX: 40, clientY: 40, buttons: 1 });
    expect(document.body.classList.contains('is-voice-member-dragging')).toBe(true);
    expect(rowShell('beta').classList.contains('is-voice-drop-active')).toBe(true);
    expect(entry('Bob').classList.contains('is-dragging')).toBe(true);
    expect(document.querySelector('.voice-drag-preview')?.textContent).toBe('BBobDrop on a voice channel to move');
    fireEvent.pointerLeave(rowShell('beta'));
    expect(rowShell('beta').classList.contains('is-voice-drop-active')).toBe(false);
    fireEvent.pointerUp(window, { clientX: 0, clientY: 0 });
    expect(document.body.classList.contains('is-voice-member-dragging')).toBe(false);
  });

  it.each([
    ['the channel they are in', 'alpha'],
    ['a text channel', 'general'],
    ['empty space', null],
  ])('sends nothing for a drop on %s', (_name, target) => {
    mount({ mine: true });
    dragOnto(entry('Bob'), target ? rowShell(target) : null);
    expect(api.moveMemberVoiceChannel).not.toHaveBeenCalled();
    expect(entry('Bob').classList.contains('is-pending')).toBe(false);
  });

  it('says why a refused move failed and frees the entry', async () => {
    api.moveMemberVoiceChannel.mockRejectedValue(apiError(404, { code: 'moderation.move_target_channel_not_found', message: 'x' }));
    mount({ mine: true });
    await act(async () => dragOnto(entry('Bob'), rowShell('beta')));
    expect(toastTexts('error')).toEqual(['The target voice channel could not be found.']);
    expect(entry('Bob').classList.contains('is-pending')).toBe(false);
  });

  it.each<[string, Setup, string, boolean]>([
    ['the owner drags a member', { mine: true }, 'Bob', true],
    ['the owner cannot drag a bot', { mine: true, alpha: [makeParticipant({ userId: 'robot', displayName: 'Robot' })] }, 'Robot', false],
    ['oneself needs the permission', { alpha: [makeParticipant({ userId: me.id, displayName: 'Me' })] }, 'Me', false],
    ['oneself with the permission', { permissions: ['MoveMembers'], alpha: [makeParticipant({ userId: me.id, displayName: 'Me' })] }, 'Me', true],
    ['a member ranked at the viewer’s role', { permissions: ['MoveMembers'], members: [self, { ...bob, roleIds: ['mod'] }] }, 'Bob', false],
    ['a member ranked below', { permissions: ['MoveMembers'], members: [self, { ...bob, roleIds: ['helper'] }] }, 'Bob', true],
  ])('%s', (_name, setup, who, draggable) => {
    api.moveMemberVoiceChannel.mockResolvedValue(undefined);
    mount(setup);
    expect(entry(who).classList.contains('is-draggable')).toBe(draggable);
    expect(entry(who).getAttribute('title')).toBe(draggable ? 'Drag to move to another voice channel' : null);
    dragOnto(entry(who), rowShell('beta'));
    expect(api.moveMemberVoiceChannel).toHaveBeenCalledTimes(draggable ? 1 : 0);
    // A press on a person never starts a layout drag.
    expect(api.reorderChannelLayout).not.toHaveBeenCalled();
  });
});
