import { act, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { Server } from '../../core/records';
import { bindServices } from '../../core/services';
import { useNotificationStore, useReadStateStore, useServerStore, useVoiceStore, type Workspace } from '../../core/stores';
import { apiError, channel, resetStores, server, toastTexts } from '../../core/test/adminFixtures';
import { ServerDock } from './ServerDock';

const calls = vi.hoisted(() => [] as string[]);
const api = vi.hoisted(() => ({ delete: vi.fn(), leave: vi.fn() }));
const hub = vi.hoisted(() => ({ leaveServer: vi.fn(), leaveChannel: vi.fn() }));

vi.mock('../../core/api', async (importOriginal) => {
  const actual = await importOriginal<typeof import('../../core/api')>();
  return { ...actual, serverApi: { ...actual.serverApi, delete: api.delete, leave: api.leave } };
});

vi.mock('../../chat', async (importOriginal) => ({
  ...(await importOriginal<typeof import('../../chat')>()),
  leaveServer: hub.leaveServer,
  leaveChannel: hub.leaveChannel,
}));

const leaveVoice = vi.fn(async () => {
  calls.push('leave voice');
});
let unbind: () => void;

const lounge = server('lounge', 'Quorvel Lounge', { mine: true });
const study = server('study', 'Study Hall');
const lab = server('lab', 'deep  circuit lab', { iconUrl: 'https://cdn.test/lab.png' });

beforeEach(() => {
  resetStores();
  calls.length = 0;
  for (const spy of [api.delete, api.leave, hub.leaveServer, hub.leaveChannel]) spy.mockReset();
  api.delete.mockImplementation(async (id: string) => void calls.push(`delete ${id}`));
  api.leave.mockImplementation(async (id: string) => void calls.push(`leave ${id}`));
  hub.leaveServer.mockImplementation(async (id: string) => void calls.push(`hub leave ${id}`));
  hub.leaveChannel.mockResolvedValue(undefined);
  leaveVoice.mockClear();
  unbind = bindServices({ leaveVoiceChannel: leaveVoice });
  window.innerWidth = 1280;
  window.innerHeight = 800;
});

afterEach(() => unbind());

function renderDock(options: { workspace?: Workspace; onSelectServer?: (server: Server) => Promise<void> } = {}) {
  const onSelectHome = vi.fn();
  const onSelectServer = vi.fn(options.onSelectServer ?? (async (selected: Server) => useServerStore.getState().setActiveServer(selected.id)));
  const onRefreshServerStructure = vi.fn(async () => {});
  const user = userEvent.setup({ delay: null });
  const view = render(
    <ServerDock
      activeWorkspace={options.workspace ?? 'server'}
      onSelectHome={onSelectHome}
      onSelectServer={onSelectServer}
      onRefreshServerStructure={onRefreshServerStructure}
    />,
  );
  return { ...view, user, onSelectHome, onSelectServer, onRefreshServerStructure };
}

const dock = () => screen.getByRole('navigation', { name: 'Servers' });
// Its name carries the badge's count, when it shows one.
const home = () => screen.getByRole('button', { name: /^Quorvel home space/ });
const serverButton = (name: string) => within(dock()).getByRole('button', { name });
const menu = () => screen.queryByRole('menu');

function openMenu(name: string, x = 40, y = 700) {
  fireEvent.contextMenu(serverButton(name), { clientX: x, clientY: y });
}

describe('ServerDock: the strip', () => {
  it('with no servers holds the home button, the separator and the add button', () => {
    renderDock();
    const buttons = within(dock()).getAllByRole('button');
    expect(buttons.map((button) => button.getAttribute('aria-label'))).toEqual(['Quorvel home space', 'Create or join a server']);
    expect(dock().querySelector('.server-dock-separator')).toHaveAttribute('aria-hidden', 'true');
    expect(home().querySelector('img')).toHaveAttribute('alt', 'Quorvel');
    expect(home()).toHaveAttribute('title', 'Quorvel');
  });

  it('shows the servers in store order with icons or initials, and marks the active one only in the server workspace', () => {
    useServerStore.getState().setServers([study, lab, lounge]);
    useServerStore.getState().setActiveServer('lab');
    const { rerender, onSelectHome, onSelectServer, onRefreshServerStructure } = renderDock();
    const names = within(dock()).getAllByRole('button').map((button) => button.getAttribute('aria-label'));
    expect(names).toEqual(['Quorvel home space', 'Study Hall', 'deep  circuit lab', 'Quorvel Lounge', 'Create or join a server']);
    // Drawn, not written: the button's name is the server's.
    expect(serverButton('Study Hall').querySelector('[data-initials]')).toHaveAttribute('data-initials', 'SH');
    expect(within(serverButton('deep circuit lab')).getByRole('img')).toHaveAttribute('src', 'https://cdn.test/lab.png');
    expect(serverButton('deep circuit lab')).toHaveClass('is-active');
    expect(home()).not.toHaveClass('is-active');

    rerender(<ServerDock activeWorkspace="friends" onSelectHome={onSelectHome} onSelectServer={onSelectServer} onRefreshServerStructure={onRefreshServerStructure} />);
    expect(serverButton('deep circuit lab')).not.toHaveClass('is-active');
    expect(home()).toHaveClass('is-active');
  });

  it('selects a server on click, the active one too, and goes home from the home button', async () => {
    useServerStore.getState().setServers([study]);
    useServerStore.getState().setActiveServer('study');
    const { user, onSelectServer, onSelectHome } = renderDock();
    await user.click(serverButton('Study Hall'));
    expect(onSelectServer).toHaveBeenCalledWith(study);
    await user.click(home());
    expect(onSelectHome).toHaveBeenCalledTimes(1);
  });

  it('counts unread channel messages and notifications on the home badge, the only badge of the dock', () => {
    useServerStore.getState().setServers([study, lounge]);
    useServerStore.getState().setChannels('study', [channel('homework', 'study'), channel('quiet', 'study', 'voice')]);
    useServerStore.getState().setChannels('lounge', [channel('general', 'lounge')]);
    renderDock();
    expect(home().querySelector('.server-dock-badge')).toBeNull();

    act(() => {
      useReadStateStore.setState({ counts: { homework: 60, general: 0, gone: -4 } });
      useNotificationStore.setState({ unreadCount: 39 });
    });
    expect(home().querySelector('.server-dock-badge')).toHaveTextContent('99');
    expect(home()).toHaveAccessibleName('Quorvel home space, 99 unread');
    // Server buttons carry neither a count nor an unread mark.
    for (const name of ['Study Hall', 'Quorvel Lounge']) {
      expect(serverButton(name)).not.toHaveClass('has-unread');
      expect(serverButton(name).querySelector('.server-dock-badge')).toBeNull();
    }

    act(() => useNotificationStore.setState({ unreadCount: 40 }));
    expect(home().querySelector('.server-dock-badge')).toHaveTextContent('99+');
  });

  it('opens the create dialog from the add button', async () => {
    const { user } = renderDock();
    await user.click(screen.getByRole('button', { name: 'Create or join a server' }));
    expect(screen.getByRole('dialog', { name: 'Create your server' })).toBeInTheDocument();
  });
});

describe('ServerDock: the menu', () => {
  beforeEach(() => useServerStore.getState().setServers([lounge, study, lab]));

  it('offers delete to the owner and leave to everyone else, never both', () => {
    renderDock();
    openMenu('Quorvel Lounge');
    expect(within(menu()!).getAllByRole('menuitem').map((item) => item.textContent)).toEqual(['Server settings', 'Delete server']);
    expect(serverButton('Quorvel Lounge')).toHaveClass('is-context-open');

    openMenu('Study Hall');
    expect(within(menu()!).getAllByRole('menuitem').map((item) => item.textContent)).toEqual(['Leave server']);
  });

  it('shows settings to anyone who may open one of their tabs, Administrator included', () => {
    useServerStore.getState().setServers([
      server('a', 'Admins', { currentUserPermissions: ['Administrator'] }),
      server('b', 'Inviters', { currentUserPermissions: ['CreateInvites'] }),
      server('c', 'Readers', { currentUserPermissions: ['SendMessages'] }),
    ]);
    renderDock();
    for (const [name, settings] of [['Admins', true], ['Inviters', true], ['Readers', false]] as const) {
      openMenu(name);
      expect(within(menu()!).queryByRole('menuitem', { name: 'Server settings' }) !== null, name).toBe(settings);
    }
  });

  it('keeps the menu clear of the bottom-right corner', () => {
    renderDock();
    openMenu('Study Hall', 1275, 795);
    expect(menu()).toHaveStyle({ left: '1068px', top: '704px' });
    openMenu('Study Hall', 300, 200);
    expect(menu()).toHaveStyle({ left: '300px', top: '200px' });
  });

  it.each([
    ['a press outside', () => fireEvent.mouseDown(document.body)],
    ['Escape', () => fireEvent.keyDown(window, { key: 'Escape' })],
    ['a resize', () => fireEvent(window, new Event('resize'))],
    ['the window losing focus', () => fireEvent.blur(window)],
  ])('closes on %s, but not on a press inside', (_name, close) => {
    renderDock();
    openMenu('Study Hall');
    fireEvent.mouseDown(within(menu()!).getByRole('menuitem'));
    expect(menu()).not.toBeNull();
    close();
    expect(menu()).toBeNull();
    expect(serverButton('Study Hall')).not.toHaveClass('is-context-open');
  });

  it('opens the settings on the selected server, and not at all when the selection fails', async () => {
    let fail = true;
    const { user, onSelectServer } = renderDock({
      onSelectServer: async (selected) => {
        if (fail) throw new Error('no bundle');
        useServerStore.getState().setActiveServer(selected.id);
      },
    });
    openMenu('Quorvel Lounge');
    await user.click(screen.getByRole('menuitem', { name: 'Server settings' }));
    expect(onSelectServer).toHaveBeenCalledWith(lounge);
    expect(menu()).toBeNull();
    expect(screen.queryByRole('dialog')).toBeNull();

    fail = false;
    openMenu('Quorvel Lounge');
    await user.click(screen.getByRole('menuitem', { name: 'Server settings' }));
    const dialog = await screen.findByRole('dialog', { name: 'Quorvel Lounge' });
    // A rename seen by the store shows at once in the open settings.
    act(() => useServerStore.getState().updateServer({ ...lounge, name: 'Renamed Lounge' }));
    expect(dialog).toHaveAccessibleName('Renamed Lounge');
    act(() => useServerStore.getState().removeServer('lounge'));
    expect(screen.queryByRole('dialog')).toBeNull();
  });
});

describe('ServerDock: deleting and leaving', () => {
  beforeEach(() => {
    useServerStore.getState().setServers([lounge, study, lab]);
    useServerStore.getState().setChannels('lounge', [channel('general', 'lounge'), channel('lobby', 'lounge', 'voice')]);
    useServerStore.getState().setChannels('study', [channel('homework', 'study'), channel('quiet', 'study', 'voice')]);
  });

  async function confirmDelete(user: ReturnType<typeof userEvent.setup>, typed: string) {
    openMenu('Quorvel Lounge');
    await user.click(screen.getByRole('menuitem', { name: 'Delete server' }));
    const dialog = screen.getByRole('dialog', { name: 'Delete the server' });
    const field = within(dialog).getByLabelText('Server name');
    expect(field).toHaveFocus();
    await user.type(field, typed);
    return { dialog, confirm: within(dialog).getByRole('button', { name: 'Delete server' }) };
  }

  it('accepts the name with spaces around it but not in another letter case', async () => {
    useServerStore.getState().setActiveServer('lounge');
    const { user } = renderDock();
    const { confirm } = await confirmDelete(user, 'quorvel lounge');
    expect(confirm).toBeDisabled();
    await user.keyboard('{Enter}');
    expect(api.delete).not.toHaveBeenCalled();
    const field = screen.getByLabelText('Server name');
    await user.clear(field);
    await user.type(field, '  Quorvel Lounge  ');
    expect(confirm).toBeEnabled();
  });

  it('deletes the active server, leaving its voice first, and opens the first remaining server', async () => {
    useServerStore.getState().setActiveServer('lounge');
    useVoiceStore.getState().setActiveChannel('lobby');
    const { user, onSelectServer } = renderDock();
    await confirmDelete(user, '  Quorvel Lounge ');
    await user.keyboard('{Enter}');
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
    expect(calls).toEqual(['leave voice', 'delete lounge', 'hub leave lounge']);
    expect(hub.leaveChannel).toHaveBeenCalledWith('general');
    expect(useServerStore.getState().servers.map((listed) => listed.id)).toEqual(['study', 'lab']);
    expect(onSelectServer).toHaveBeenCalledTimes(1);
    expect(onSelectServer).toHaveBeenCalledWith(study);
    expect(useServerStore.getState().activeServerId).toBe('study');
    expect(toastTexts('success')).toEqual(['Server deleted']);
  });

  it('selects nothing after deleting the only server, or any server from the friends workspace', async () => {
    useServerStore.getState().setServers([lounge]);
    useServerStore.getState().setActiveServer('lounge');
    const { user, onSelectServer, unmount } = renderDock();
    const { confirm } = await confirmDelete(user, 'Quorvel Lounge');
    await user.click(confirm);
    await waitFor(() => expect(useServerStore.getState().servers).toEqual([]));
    expect(useServerStore.getState().activeServerId).toBeNull();
    expect(onSelectServer).not.toHaveBeenCalled();
    unmount();

    useServerStore.getState().setServers([lounge, study]);
    useServerStore.getState().setActiveServer('lounge');
    const friends = renderDock({ workspace: 'friends' });
    await confirmDelete(friends.user, 'Quorvel Lounge');
    await friends.user.keyboard('{Enter}');
    await waitFor(() => expect(useServerStore.getState().servers.map((listed) => listed.id)).toEqual(['study']));
    expect(friends.onSelectServer).not.toHaveBeenCalled();
  });

  it('leaves a server that is not open, ending the voice session held in it', async () => {
    useServerStore.getState().setActiveServer('lounge');
    useVoiceStore.getState().setActiveChannel('quiet');
    const { user, onSelectServer } = renderDock();
    openMenu('Study Hall');
    await user.click(screen.getByRole('menuitem', { name: 'Leave server' }));
    const dialog = screen.getByRole('dialog', { name: 'Leave the server' });
    expect(within(dialog).queryByRole('textbox')).toBeNull();
    await user.click(within(dialog).getByRole('button', { name: 'Leave server' }));
    await waitFor(() => expect(toastTexts('success')).toEqual(['You left the server']));
    expect(calls).toEqual(['leave voice', 'leave study', 'hub leave study']);
    expect(hub.leaveChannel).not.toHaveBeenCalled();
    expect(useServerStore.getState().activeServerId).toBe('lounge');
    expect(onSelectServer).not.toHaveBeenCalled();
  });

  it('keeps the voice session of another server', async () => {
    useVoiceStore.getState().setActiveChannel('lobby');
    const { user } = renderDock();
    openMenu('Study Hall');
    await user.click(screen.getByRole('menuitem', { name: 'Leave server' }));
    await user.click(within(screen.getByRole('dialog')).getByRole('button', { name: 'Leave server' }));
    await waitFor(() => expect(calls).toEqual(['leave study', 'hub leave study']));
  });

  it('keeps the dialog and the server when the service refuses, and confirms only once at a time', async () => {
    let refuse!: (error: unknown) => void;
    api.leave.mockReturnValue(new Promise((_resolve, reject) => (refuse = reject)));
    const { user } = renderDock();
    openMenu('Study Hall');
    await user.click(screen.getByRole('menuitem', { name: 'Leave server' }));
    const confirm = within(screen.getByRole('dialog')).getByRole('button', { name: 'Leave server' });
    await user.click(confirm);
    expect(confirm).toBeDisabled();
    expect(confirm).toHaveTextContent('Processing...');
    await user.click(confirm);
    expect(api.leave).toHaveBeenCalledTimes(1);

    refuse(apiError(500, {}));
    await waitFor(() => expect(toastTexts('error')).toEqual(['The server could not be left']));
    expect(confirm).toBeEnabled();
    expect(screen.getByRole('dialog')).toBeInTheDocument();
    expect(useServerStore.getState().servers.map((listed) => listed.id)).toEqual(['lounge', 'study', 'lab']);
    expect(hub.leaveServer).not.toHaveBeenCalled();
  });

  it('reports success once the service accepted, even when the hub or the next selection fails', async () => {
    useServerStore.getState().setActiveServer('lounge');
    hub.leaveServer.mockRejectedValue(new Error('hub down'));
    const { user } = renderDock({ onSelectServer: async () => Promise.reject(new Error('bundle failed')) });
    await confirmDelete(user, 'Quorvel Lounge');
    await user.keyboard('{Enter}');
    await waitFor(() => expect(toastTexts()).toEqual(['Server deleted']));
    expect(useServerStore.getState().servers.map((listed) => listed.id)).toEqual(['study', 'lab']);
    expect(screen.queryByRole('dialog')).toBeNull();
  });
});
