import { act, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { serverApi } from '../../core/api';
import type { ServerMember } from '../../core/records';
import { useAuthStore } from '../../core/session';
import { useServerStore, useToastStore } from '../../core/stores';
import { installFakeShell, settle, type FakeShell } from '../../core/test/fakeShell';
import { makeMember, makeServer } from '../../core/test/storeFactories';
import { deferred } from '../../social/test/fixtures';
import { AppSettingsTab } from './AppSettingsTab';
import { ServerNotificationSettingsTab } from './ServerNotificationSettingsTab';
import { updateSummaryText } from './updateSummary';

const serverId = 'server-1';
const toastTexts = () => useToastStore.getState().toasts.map((toast) => `${toast.type}: ${toast.message}`);
const button = (name: string | RegExp) => screen.getByRole('button', { name });
const ownMention = () => useServerStore.getState().members[serverId]?.find((member) => member.userId === 'ana')?.mentionsEnabled;

beforeEach(() => {
  useAuthStore.setState({ user: { id: 'ana', username: 'ana', displayName: 'Ana', email: '', avatarUrl: null, status: 'online', isPlatformAdmin: false, allowDirectMessagesFromNonFriends: true }, isAuthenticated: true });
  useServerStore.setState({ servers: [makeServer({ id: serverId, name: 'Lounge' })], activeServerId: serverId, members: { [serverId]: [makeMember({ userId: 'ana', mentionsEnabled: true })] } });
  useToastStore.setState({ toasts: [] });
});

afterEach(() => {
  vi.restoreAllMocks();
});

describe('server notification tab', () => {
  const mentionSwitch = () => button('Receive mention notifications in this server');

  it('renders nothing while the member list is not loaded or does not hold the user', () => {
    useServerStore.setState({ members: {} });
    const { container, rerender } = render(<ServerNotificationSettingsTab serverId={serverId} />);
    expect(container).toBeEmptyDOMElement();
    act(() => useServerStore.setState({ members: { [serverId]: [makeMember({ userId: 'someone-else' })] } }));
    rerender(<ServerNotificationSettingsTab serverId={serverId} />);
    expect(container).toBeEmptyDOMElement();
  });

  it('moves at once, stays disabled while saving, and takes the answer\u2019s value', async () => {
    const answer = deferred<ServerMember>();
    const save = vi.spyOn(serverApi, 'updateOwnMentionPreference').mockReturnValue(answer.promise);
    render(<ServerNotificationSettingsTab serverId={serverId} />);
    expect(screen.getByRole('heading', { name: 'Lounge' })).toBeInTheDocument();
    fireEvent.click(mentionSwitch());
    expect(save).toHaveBeenCalledWith(serverId, false);
    expect(ownMention()).toBe(false);
    expect(mentionSwitch()).toHaveAttribute('aria-pressed', 'false');
    expect(mentionSwitch()).toBeDisabled();
    fireEvent.click(mentionSwitch());
    expect(save).toHaveBeenCalledTimes(1);

    // The service keeps mentions on: its value wins.
    await act(async () => answer.resolve(makeMember({ userId: 'ana', mentionsEnabled: true })));
    expect(ownMention()).toBe(true);
    expect(mentionSwitch()).toHaveAttribute('aria-pressed', 'true');
    expect(mentionSwitch()).toBeEnabled();
  });

  it('goes back to the value before the press on a failure, with its toast', async () => {
    vi.spyOn(serverApi, 'updateOwnMentionPreference').mockRejectedValue(new Error('refused'));
    render(<ServerNotificationSettingsTab serverId={serverId} />);
    await act(async () => fireEvent.click(mentionSwitch()));
    expect(ownMention()).toBe(true);
    expect(toastTexts()).toEqual(['error: The mention preference could not be saved']);
  });
});

describe('application tab in a plain browser', () => {
  it('disables start at sign-in with its text and answers "check" with the info toast, asking nothing', async () => {
    const fetchSpy = vi.spyOn(globalThis, 'fetch');
    render(<AppSettingsTab />);
    expect(button('Launch on system startup')).toBeDisabled();
    expect(screen.getByText('Autostart is only available in the desktop application.')).toBeInTheDocument();
    // The language is chosen in the audio tab only.
    expect(screen.queryByRole('combobox')).toBeNull();
    expect(screen.getByText(/^Current version v0\.1\.5\. Once the updater endpoint and public key are configured/)).toBeInTheDocument();
    await act(async () => fireEvent.click(button('Check for updates')));
    expect(toastTexts()).toEqual(['info: The updater is not configured yet.']);
    expect((window as { __QUORVEL__?: unknown }).__QUORVEL__).toBeUndefined();
    expect(fetchSpy).not.toHaveBeenCalled();
  });
});

describe('application tab in the desktop shell', () => {
  let shell: FakeShell;
  const update = { version: '0.2.0', currentVersion: '0.1.5', notes: 'Fixes.', pubDate: null };

  beforeEach(() => {
    shell = installFakeShell();
    shell.handle('plugin:autostart|is_enabled', () => true);
  });
  afterEach(() => shell.uninstall());

  async function renderTab() {
    render(<AppSettingsTab />);
    await act(() => settle());
  }

  it('loads start at sign-in, and turns it off, or keeps it on when the shell fails', async () => {
    await renderTab();
    const startSwitch = () => button('Launch on system startup');
    expect(startSwitch()).toHaveAttribute('aria-pressed', 'true');
    expect(startSwitch()).toBeEnabled();

    shell.fail('plugin:autostart|disable', 'could not remove the entry');
    await act(async () => fireEvent.click(startSwitch()));
    await act(() => settle());
    expect(startSwitch()).toHaveAttribute('aria-pressed', 'true');
    expect(toastTexts()).toEqual(['error: The autostart preference could not be saved']);

    shell.handle('plugin:autostart|disable', () => null);
    await act(async () => fireEvent.click(startSwitch()));
    await act(() => settle());
    expect(startSwitch()).toHaveAttribute('aria-pressed', 'false');
    expect(shell.commands()).toEqual(['plugin:autostart|is_enabled', 'plugin:autostart|disable', 'plugin:autostart|disable']);
    expect(toastTexts()).toContain('success: Quorvel will no longer start with your computer');
  });

  it('offers a found update and drops it when a later check finds none', async () => {
    shell.handle('check_for_app_update', () => update);
    await renderTab();
    await act(async () => fireEvent.click(button('Check for updates')));
    await act(() => settle());
    expect(screen.getByText('Update available: v0.2.0')).toBeInTheDocument();
    expect(screen.getByText('Fixes.')).toBeInTheDocument();
    expect(button('Install v0.2.0')).toBeEnabled();
    expect(toastTexts()).toEqual(['info: v0.2.0 is ready. You can download and install it now.']);

    shell.fail('check_for_app_update', 'timed out');
    await act(async () => fireEvent.click(button('Check for updates')));
    await act(() => settle());
    expect(button('Install v0.2.0')).toBeEnabled();
    expect(toastTexts()).toContain('error: Update check failed');

    shell.handle('check_for_app_update', () => null);
    await act(async () => fireEvent.click(button('Check for updates')));
    await act(() => settle());
    expect(screen.queryByText('Update available: v0.2.0')).toBeNull();
    expect(screen.queryByRole('button', { name: 'Install v0.2.0' })).toBeNull();
    expect(toastTexts()).toContain('success: You are already using the latest version.');
  });

  it('stays installing until the shell ends, and a failed install re-enables both buttons', async () => {
    shell.handle('check_for_app_update', () => update);
    const install = deferred<void>();
    shell.handle('install_app_update', () => install.promise);
    await renderTab();
    await act(async () => fireEvent.click(button('Check for updates')));
    await act(() => settle());
    await act(async () => fireEvent.click(button('Install v0.2.0')));
    expect(button('Downloading...')).toBeDisabled();
    expect(button('Check for updates')).toBeDisabled();
    expect(toastTexts()).toContain('info: Downloading v0.2.0. The app will restart after installation.');

    await act(async () => install.reject('signature mismatch'));
    await act(() => settle());
    expect(button('Install v0.2.0')).toBeEnabled();
    expect(button('Check for updates')).toBeEnabled();
    expect(toastTexts()).toContain('error: Update installation failed');
  });
});

describe('updateSummaryText', () => {
  it.each([
    ['neither notes nor a date', { notes: null, pubDate: null }, 'This release is ready to install.'],
    ['a valid date and padded notes', { notes: '  Faster start.\n ', pubDate: '2026-03-04T12:00:00Z' }, 'Published on March 04, 2026. Faster start.'],
    ['a date text that is no date', { notes: null, pubDate: 'soon' }, 'Published on soon.'],
    ['the shell\u2019s date form', { notes: null, pubDate: '2026-12-10 12:00:00.0 +00:00:00' }, 'Published on December 10, 2026.'],
    ['the shell\u2019s form with a fraction and an offset', { notes: null, pubDate: '2025-03-01 9:05:00.250 +03:00:00' }, 'Published on March 01, 2025.'],
    ['the shell\u2019s form with a day that does not exist', { notes: null, pubDate: '2026-02-30 12:00:00.0 +00:00:00' }, 'Published on 2026-02-30 12:00:00.0 +00:00:00.'],
    ['notes of blanks only', { notes: '   ', pubDate: null }, 'This release is ready to install.'],
  ])('%s', (_name, update, expected) => {
    expect(updateSummaryText(update)).toBe(expected);
  });
});
