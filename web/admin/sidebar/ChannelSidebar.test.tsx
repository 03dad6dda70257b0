import { act, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { Channel, ChannelCategory, PermissionName } from '../../core/records';
import { useNotificationStore, useReadStateStore, useServerStore, useVoiceStore } from '../../core/stores';
import { makeChannel, makeParticipant } from '../../core/test/storeFactories';
import { apiError, resetStores, server, toastTexts } from '../../core/test/adminFixtures';
import { ChannelSidebar } from './ChannelSidebar';

const api = vi.hoisted(() => ({ reorderChannelLayout: vi.fn() }));
vi.mock('../../core/api', async (importOriginal) => {
  const actual = await importOriginal<typeof import('../../core/api')>();
  return { ...actual, serverApi: { ...actual.serverApi, reorderChannelLayout: api.reorderChannelLayout } };
});

const category = (id: string, name: string, position: number): ChannelCategory => ({ id, serverId: 's', name, position });
const channel = (id: string, categoryId: string | null, position: number, type: Channel['type'] = 'text') =>
  makeChannel({ id, serverId: 's', name: id, categoryId, position, type });

// welcome, Chat (general, random), Voice (lobby)
const categories = [category('chat', 'Chat', 1), category('voice', 'Voice', 2)];
const channels = [channel('welcome', null, 0), channel('general', 'chat', 0), channel('random', 'chat', 1), channel('lobby', 'voice', 0, 'voice')];

function mount(permissions: PermissionName[], options: { mine?: boolean } = {}) {
  const shown = server('s', 'my cool server', { currentUserPermissions: permissions, ...options });
  useServerStore.getState().setServers([shown]);
  useServerStore.getState().setActiveServer('s');
  useServerStore.getState().setCategories('s', categories);
  useServerStore.getState().setChannels('s', channels);
  const onSelectChannel = vi.fn();
  const onRefreshStructure = vi.fn(async () => undefined);
  const view = render(
    <ChannelSidebar
      server={shown}
      onSelectChannel={onSelectChannel}
      onOpenDirectMessage={vi.fn()}
      onInviteToServer={vi.fn(async () => undefined)}
      onUpdateBlockedUser={vi.fn(async () => undefined)}
      onRefreshStructure={onRefreshStructure}
    />,
  );
  return { ...view, onSelectChannel, onRefreshStructure };
}

const rowButton = (name: string) => screen.getByRole('button', { name: new RegExp(`^${name}`) });
const shellOf = (name: string) => rowButton(name).closest('.channel-row-shell') as HTMLElement;
const header = (name: string) => screen.getByRole('button', { name, expanded: true });
/** The channels as the tree lists them, categories as "[name]". */
const treeOrder = () =>
  [...document.querySelectorAll('.channel-category-name, .channel-item-name')].map((node) =>
    node.classList.contains('channel-category-name') ? `[${node.textContent}]` : node.textContent,
  );

function press(element: Element, x = 100, y = 100) {
  fireEvent.pointerDown(element, { button: 0, clientX: x, clientY: y, pointerType: 'mouse' });
}
function moveTo(x: number, y: number) {
  fireEvent.pointerMove(window, { clientX: x, clientY: y, buttons: 1 });
}
function release(clicked: Element) {
  fireEvent.pointerUp(window, { clientX: 0, clientY: 0 });
  fireEvent.mouseUp(window, { clientX: 0, clientY: 0 });
  fireEvent.click(clicked);
}

beforeEach(() => {
  resetStores();
  api.reorderChannelLayout.mockReset();
  vi.spyOn(console, 'warn').mockImplementation(() => undefined);
});

afterEach(() => {
  document.body.className = '';
});

describe('the channel rows', () => {
  it('show unread and mention marks, people in voice and the connected badge', () => {
    useReadStateStore.setState({ counts: { general: 4, random: 2 } });
    useNotificationStore.setState({ channelTagCounts: { random: 100, general: 3 } });
    // The connected channel counts its live room.
    const inLobby = [makeParticipant({ userId: 'a' }), makeParticipant({ userId: 'b' })];
    useVoiceStore.setState({ activeChannelId: 'lobby', participants: inLobby, channelParticipants: { lobby: inLobby } });
    useServerStore.setState({ activeChannelId: 'general' });
    mount([]);
    act(() => useServerStore.setState({ activeChannelId: 'general' }));

    expect(treeOrder()).toEqual(['welcome', '[Chat]', 'general', 'random', '[Voice]', 'lobby']);
    expect(rowButton('general').className).toContain('is-active');
    expect(rowButton('general').className).not.toContain('is-unread');
    expect(rowButton('random').className).toContain('is-unread');
    expect(within(rowButton('random')).getByText('99+')).toBeTruthy();
    expect(within(rowButton('lobby')).getByText('2')).toBeTruthy();
    expect(within(rowButton('lobby')).getByText('Connected')).toBeTruthy();
    expect(rowButton('lobby').className).toContain('is-connected');
    // Without the permission nothing is draggable.
    expect(rowButton('welcome').className).not.toContain('is-draggable');
  });

  it('open a channel on click and count a text channel as read', () => {
    useReadStateStore.setState({ counts: { random: 2 } });
    const { onSelectChannel } = mount([]);
    fireEvent.click(rowButton('random'));
    expect(onSelectChannel).toHaveBeenCalledWith(expect.objectContaining({ id: 'random' }));
    expect(useReadStateStore.getState().counts.random ?? 0).toBe(0);
  });

  it('fold a category by click and by key, and keep the fold across a server switch', () => {
    const { rerender } = mount([]);
    fireEvent.click(header('Chat'));
    expect(screen.getByRole('button', { name: 'Chat', expanded: false })).toBeTruthy();
    expect(shellOf('general').parentElement!.className).toContain('is-collapsed');
    fireEvent.keyDown(screen.getByRole('button', { name: 'Chat', expanded: false }), { key: 'Enter' });
    expect(header('Chat')).toBeTruthy();
    fireEvent.keyDown(header('Chat'), { key: ' ' });
    rerender(
      <ChannelSidebar
        server={server('s', 'renamed')}
        onSelectChannel={vi.fn()}
        onOpenDirectMessage={vi.fn()}
        onInviteToServer={vi.fn(async () => undefined)}
        onUpdateBlockedUser={vi.fn(async () => undefined)}
        onRefreshStructure={vi.fn(async () => undefined)}
      />,
    );
    expect(screen.getByRole('button', { name: 'Chat', expanded: false })).toBeTruthy();
  });
});

describe('dragging the layout', () => {
  it('moves a top-level channel onto a category header: shown at once, saved whole, the click after it swallowed', async () => {
    let answer!: () => void;
    api.reorderChannelLayout.mockReturnValue(new Promise<void>((resolve) => (answer = resolve)));
    const { onSelectChannel } = mount(['ManageChannelOrder']);
    expect(rowButton('welcome').className).toContain('is-draggable');

    press(shellOf('welcome'));
    moveTo(100, 106);
    expect(document.body.classList.contains('is-channel-dragging')).toBe(true);
    expect(document.querySelector('.channel-layout-drag-preview')?.textContent).toContain('Move text channel');
    fireEvent.pointerEnter(header('Chat'));
    expect(header('Chat').className).toContain('is-drop-active');
    release(rowButton('welcome'));

    expect(onSelectChannel).not.toHaveBeenCalled();
    expect(document.body.classList.contains('is-channel-dragging')).toBe(false);
    expect(treeOrder()).toEqual(['[Chat]', 'general', 'random', 'welcome', '[Voice]', 'lobby']);
    expect(api.reorderChannelLayout).toHaveBeenCalledTimes(1);
    expect(api.reorderChannelLayout).toHaveBeenCalledWith('s', {
      categories: [
        { id: 'chat', position: 0 },
        { id: 'voice', position: 1 },
      ],
      // In the order held before the move: by position, ties by id, all lists at once.
      channels: [
        { id: 'general', categoryId: 'chat', position: 0 },
        { id: 'lobby', categoryId: 'voice', position: 0 },
        { id: 'welcome', categoryId: 'chat', position: 2 },
        { id: 'random', categoryId: 'chat', position: 1 },
      ],
    });
    await waitFor(() => expect(document.querySelector('.channel-tree')!.className).toContain('is-reordering'));

    // No press starts a drag while the save runs.
    press(shellOf('general'));
    moveTo(100, 130);
    expect(document.body.classList.contains('is-channel-dragging')).toBe(false);
    release(rowButton('general'));

    await act(async () => answer());
    await waitFor(() => expect(document.querySelector('.channel-tree')!.className).not.toContain('is-reordering'));
    expect(api.reorderChannelLayout).toHaveBeenCalledTimes(1);
    // The click after the drag was swallowed; this one is a click again.
    await new Promise((resolve) => setTimeout(resolve, 0));
    fireEvent.click(rowButton('random'));
    expect(onSelectChannel).toHaveBeenCalledTimes(2);
  });

  it('keeps a 5-pixel jiggle a click that opens the channel', () => {
    const { onSelectChannel } = mount(['ManageChannelOrder']);
    press(shellOf('general'));
    moveTo(103, 104);
    fireEvent.pointerEnter(header('Voice'));
    release(rowButton('general'));
    expect(onSelectChannel).toHaveBeenCalledWith(expect.objectContaining({ id: 'general' }));
    expect(api.reorderChannelLayout).not.toHaveBeenCalled();
  });

  it('saves a drop that changes nothing, as every drop on a target', () => {
    api.reorderChannelLayout.mockResolvedValue(undefined);
    mount(['ManageChannelOrder']);
    press(shellOf('general'));
    moveTo(100, 120);
    fireEvent.pointerEnter(document.querySelectorAll('.channel-category-children .channel-drop-slot')[1]!);
    release(rowButton('general'));
    expect(treeOrder()).toEqual(['welcome', '[Chat]', 'general', 'random', '[Voice]', 'lobby']);
    expect(api.reorderChannelLayout).toHaveBeenCalledTimes(1);
  });

  it('finds no target for a category inside a category; released there, nothing is sent', () => {
    mount(['ManageChannelOrder']);
    press(header('Voice'));
    moveTo(100, 90);
    fireEvent.pointerEnter(header('Chat'));
    fireEvent.pointerEnter(shellOf('general'));
    expect(document.querySelector('.is-drop-active')).toBeNull();
    release(header('Voice'));
    expect(api.reorderChannelLayout).not.toHaveBeenCalled();
    // Nor was the release a click that folds the category.
    expect(header('Voice')).toBeTruthy();
  });

  it('moves a category onto a top-level row', () => {
    api.reorderChannelLayout.mockResolvedValue(undefined);
    mount(['ManageChannelOrder']);
    press(header('Voice'));
    moveTo(100, 80);
    fireEvent.pointerEnter(shellOf('welcome'));
    release(header('Voice'));
    expect(treeOrder()).toEqual(['[Voice]', 'lobby', 'welcome', '[Chat]', 'general', 'random']);
  });

  it('undoes a refused save: the error toast, the reload, and the server’s order', async () => {
    api.reorderChannelLayout.mockRejectedValue(apiError(500, { code: 'local.injected_failure' }));
    const { onRefreshStructure } = mount(['ManageChannelOrder']);
    press(shellOf('lobby'));
    moveTo(100, 60);
    fireEvent.pointerEnter(document.querySelector('.channel-tree > .channel-drop-slot')!);
    release(rowButton('lobby'));
    await waitFor(() => expect(toastTexts('error')).toEqual(['The channel order could not be saved.']));
    expect(onRefreshStructure).toHaveBeenCalledTimes(1);
    expect(treeOrder()).toEqual(['welcome', '[Chat]', 'general', 'random', '[Voice]', 'lobby']);
    await waitFor(() => expect(document.querySelector('.channel-tree')!.className).not.toContain('is-reordering'));
  });

  it('ignores presses of those who may not arrange the channels', () => {
    const { onSelectChannel } = mount(['EditChannels']);
    press(shellOf('welcome'));
    moveTo(100, 160);
    expect(document.body.classList.contains('is-channel-dragging')).toBe(false);
    release(rowButton('welcome'));
    expect(onSelectChannel).toHaveBeenCalledTimes(1);
  });
});

describe('the menus', () => {
  it('offer the owner deletion, toggle on the trigger, and close on a scroll of the list', () => {
    mount([], { mine: true });
    const trigger = screen.getByRole('button', { name: 'my cool server menu' });
    expect(trigger.querySelector('[data-initials]')).toHaveAttribute('data-initials', 'MC');
    expect(document.querySelector('.channel-server-hero')!.className).not.toContain('has-image');
    fireEvent.mouseDown(trigger);
    fireEvent.click(trigger);
    const menu = screen.getByRole('menu', { name: 'my cool server' });
    expect(within(menu).getAllByRole('menuitem').map((item) => item.textContent)).toEqual([
      'Server settings',
      'Create invite',
      'Create channel',
      'Create category',
      'Delete server',
    ]);
    fireEvent.mouseDown(trigger);
    fireEvent.click(trigger);
    expect(screen.queryByRole('menu')).toBeNull();

    fireEvent.contextMenu(shellOf('general'));
    expect(screen.getByRole('menu', { name: 'general' })).toBeTruthy();
    fireEvent.scroll(document.querySelector('.channel-scroll')!);
    expect(screen.queryByRole('menu')).toBeNull();
  });

  it('give a category menu with only deleting dimmed settings, and no channel menu with only creating', () => {
    const { unmount } = mount(['DeleteChannels']);
    fireEvent.contextMenu(header('Chat'));
    const items = within(screen.getByRole('menu', { name: 'Chat' })).getAllByRole('menuitem');
    expect(items.map((item) => [item.textContent, (item as HTMLButtonElement).disabled])).toEqual([
      ['Settings', true],
      ['Permissions', true],
      ['Delete', false],
    ]);
    unmount();

    mount(['CreateChannels']);
    fireEvent.contextMenu(shellOf('general'));
    expect(screen.queryByRole('menu')).toBeNull();
  });

  it('offer creating a channel on a right click on a slot and on the empty tree, and open the dialog for it', () => {
    mount(['CreateChannels']);
    const between = document.querySelectorAll('.channel-category-children .channel-drop-slot')[1]!;
    fireEvent.contextMenu(between);
    const menu = screen.getByRole('menu', { name: 'Create channel' });
    fireEvent.click(within(menu).getByRole('menuitem', { name: 'Create channel' }));
    expect(screen.queryByRole('menu')).toBeNull();
    const dialog = screen.getByRole('dialog', { name: 'Create channel' });
    expect(within(dialog).getByText('Add a new channel inside "Chat".')).toBeTruthy();
    expect(screen.getByRole('button', { name: 'Add channel' }).className).toContain('is-active');
    fireEvent.click(within(dialog).getByRole('button', { name: 'Cancel' }));

    fireEvent.contextMenu(document.querySelector('.channel-tree')!);
    expect(screen.getByRole('menu', { name: 'Create channel' })).toBeTruthy();
    fireEvent.keyDown(window, { key: 'Escape' });
    expect(screen.queryByRole('menu')).toBeNull();
  });
});
