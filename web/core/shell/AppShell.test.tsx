import { act, render, screen } from '@testing-library/react';
import { StrictMode } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { AuthResponse } from '../records';
import { bindServices } from '../services';
import { useAuthStore } from '../session';
import { usePresenceStore, useToastStore } from '../stores';
import { installFakeShell, settle, type FakeShell } from '../test/fakeShell';
import { useSettingsStore } from '../settings/settingsStore';
import { AppShell } from './AppShell';
import { resetSignedInScreens, setSignedInBindings } from './signedInScreens';

const mocks = vi.hoisted(() => ({
  exchangeHandoff: vi.fn(),
  join: vi.fn(),
  setNotificationActionHandler: vi.fn(),
  removeNotificationHandler: vi.fn(),
  startFirstRequests: vi.fn(),
  relabelNotificationActions: vi.fn(async (_locale: string) => {}),
}));

vi.mock('../api', async (importOriginal) => {
  const actual = await importOriginal<typeof import('../api')>();
  return {
    ...actual,
    authApi: { ...actual.authApi, exchangeHandoff: mocks.exchangeHandoff },
    inviteApi: { join: mocks.join, get: vi.fn() },
  };
});
vi.mock('../notifications/actions', () => ({
  setNotificationActionHandler: mocks.setNotificationActionHandler,
  relabelNotificationActions: mocks.relabelNotificationActions,
}));
// The screens themselves are tested on their own.
vi.mock('../../workspace/WorkspacePage', () => ({ WorkspacePage: () => <div>workspace</div> }));
vi.mock('../screens/AuthPage', () => ({ AuthPage: () => <div>sign-in</div> }));
vi.mock('../../chat/realtime/hubConnection', () => ({ joinServer: vi.fn(async () => {}) }));
// The workspace's first requests start with the session; what they answer is the workspace's.
vi.mock('../stores/firstRequests', async (importOriginal) => ({
  ...(await importOriginal<typeof import('../stores/firstRequests')>()),
  startFirstRequests: mocks.startFirstRequests,
}));
vi.mock('../stores/loadServerBundle', async (importOriginal) => ({
  ...(await importOriginal<typeof import('../stores/loadServerBundle')>()),
  loadServerBundle: vi.fn(async () => []),
}));

const alice: AuthResponse = {
  user: {
    id: 'alice',
    username: 'alice',
    displayName: 'Alice',
    email: 'alice@quorvel.test',
    avatarUrl: null,
    status: 'online',
    isPlatformAdmin: false,
    allowDirectMessagesFromNonFriends: true,
  },
  accessToken: 'access',
  refreshToken: 'refresh',
};

let shell: FakeShell | null = null;
let restoreServices: () => void = () => {};
const pushToTalkRelease = vi.fn();

function renderShell() {
  return render(
    <StrictMode>
      <AppShell />
    </StrictMode>,
  );
}

async function flush() {
  await act(async () => {
    await settle(20);
  });
}

beforeEach(() => {
  localStorage.clear();
  window.history.replaceState({}, '', '/');
  useAuthStore.setState({ user: null, isAuthenticated: false });
  useToastStore.setState({ toasts: [] });
  usePresenceStore.getState().setPreference('online');
  for (const mock of Object.values(mocks)) mock.mockReset();
  mocks.setNotificationActionHandler.mockReturnValue(mocks.removeNotificationHandler);
  pushToTalkRelease.mockReset();
  restoreServices = bindServices({
    registerPushToTalk: async () => pushToTalkRelease,
    leaveVoiceChannel: async () => {},
    stopSignalR: async () => {},
  });
});

afterEach(() => {
  shell?.uninstall();
  shell = null;
  restoreServices();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe('AppShell outside the desktop runtime', () => {
  it('shows sign-in at once, then the workspace once signed in', async () => {
    renderShell();
    expect(screen.getByText('sign-in')).toBeInTheDocument();
    expect(document.querySelector('main')).toHaveClass('login-stage');
    expect(document.querySelector('.startup-update-screen')).toBeNull();
    act(() => useAuthStore.getState().setAuth(alice.user, alice.accessToken, alice.refreshToken));
    // The workspace is a chunk of its own, loaded once someone is signed in (the first load takes a while on a busy machine).
    expect(await screen.findByText('workspace', {}, { timeout: 10_000 })).toBeInTheDocument();
    expect(document.querySelector('main')).toHaveClass('app-stage');
  });

  it('restores the stored session', async () => {
    localStorage.setItem('accessToken', 'stored');
    localStorage.setItem('user', JSON.stringify(alice.user));
    renderShell();
    expect(await screen.findByText('workspace')).toBeInTheDocument();
    expect(mocks.startFirstRequests).toHaveBeenCalled();
  });

  it('signs in with a handoff code in the address, clears it at once, then accepts the invite', async () => {
    window.history.replaceState({}, '', '/?code=H1&invite=I1&keep=1#frag');
    let finishExchange: (answer: AuthResponse) => void = () => {};
    mocks.exchangeHandoff.mockReturnValue(new Promise((resolve) => (finishExchange = resolve)));
    mocks.join.mockResolvedValue({ id: 'server-9', name: 'Nine' });
    renderShell();
    expect(window.location.search).toBe('?keep=1');
    expect(window.location.hash).toBe('#frag');
    expect(mocks.join).not.toHaveBeenCalled();
    await act(async () => finishExchange(alice));
    await flush();
    expect(mocks.exchangeHandoff).toHaveBeenCalledTimes(1);
    expect(mocks.join).toHaveBeenCalledTimes(1);
    expect(mocks.join).toHaveBeenCalledWith('I1');
    expect(await screen.findByText('workspace')).toBeInTheDocument();
  });

  it('accepts an invite from the address right after sign-in', async () => {
    window.history.replaceState({}, '', '/?invite=LATER');
    mocks.join.mockResolvedValue({ id: 'server-9', name: 'Nine' });
    renderShell();
    await flush();
    expect(mocks.join).not.toHaveBeenCalled();
    act(() => useAuthStore.getState().setAuth(alice.user, alice.accessToken, alice.refreshToken));
    await flush();
    expect(mocks.join).toHaveBeenCalledTimes(1);
    expect(mocks.join).toHaveBeenCalledWith('LATER');
  });

  it('holds the notification handler and push-to-talk only while signed in', async () => {
    renderShell();
    act(() => useAuthStore.getState().setAuth(alice.user, alice.accessToken, alice.refreshToken));
    await flush();
    const registered = mocks.setNotificationActionHandler.mock.calls.length;
    expect(registered).toBeGreaterThan(0);
    const releasesBefore = pushToTalkRelease.mock.calls.length;
    await act(async () => useAuthStore.getState().logout());
    await flush();
    expect(mocks.removeNotificationHandler).toHaveBeenCalledTimes(registered);
    expect(pushToTalkRelease.mock.calls.length).toBeGreaterThan(releasesBefore);
    expect(screen.getByText('sign-in')).toBeInTheDocument();
  });

  it('registers push-to-talk with the voice engine that loads with the workspace, not the stand-in before it', async () => {
    resetSignedInScreens();
    const register = vi.fn(async () => pushToTalkRelease);
    // Until the signed-in chunk has loaded, push-to-talk is the core's do-nothing stand-in.
    bindServices({ registerPushToTalk: async () => () => {} });
    setSignedInBindings(async () => {
      await settle(5);
      bindServices({ registerPushToTalk: register });
    });
    renderShell();
    act(() => useAuthStore.getState().setAuth(alice.user, alice.accessToken, alice.refreshToken));
    expect(await screen.findByText('workspace')).toBeInTheDocument();
    await flush();
    expect(register).toHaveBeenCalledTimes(1);
    await act(async () => useAuthStore.getState().logout());
    await flush();
    expect(pushToTalkRelease).toHaveBeenCalledTimes(1);
  });
});

describe('AppShell inside the desktop runtime', () => {
  beforeEach(() => {
    shell = installFakeShell();
  });

  it('shows the gate while checking and opens when there is no update', async () => {
    let answer: (value: unknown) => void = () => {};
    shell!.handle('check_for_app_update', () => new Promise((resolve) => (answer = resolve)));
    renderShell();
    await flush();
    expect(screen.getByRole('heading', { name: 'Preparing Quorvel' })).toBeInTheDocument();
    expect(screen.getByRole('button', { name: 'Skip and continue to the app' })).toBeInTheDocument();
    expect(screen.queryByRole('button', { name: 'Retry' })).toBeNull();
    await act(async () => answer(null));
    await flush();
    expect(screen.getByText('sign-in')).toBeInTheDocument();
  });

  it('opens after 20 s when the check never answers', async () => {
    vi.useFakeTimers();
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    shell!.handle('check_for_app_update', () => new Promise(() => {}));
    renderShell();
    await act(async () => {
      await vi.advanceTimersByTimeAsync(19_000);
    });
    expect(screen.queryByText('sign-in')).toBeNull();
    await act(async () => {
      await vi.advanceTimersByTimeAsync(1_000);
    });
    expect(screen.getByText('sign-in')).toBeInTheDocument();
  });

  it('shows progress, then Retry and Skip after a failed install; Retry starts over with a fresh listener', async () => {
    shell!.handle('check_for_app_update', () => ({ version: '0.2.0', currentVersion: '0.1.5', notes: null, pubDate: null }));
    shell!.handle('install_app_update', () => new Promise(() => {}));
    renderShell();
    await flush();
    expect(shell!.listenerCount('quorvel://updater-progress')).toBe(1);
    act(() => {
      shell!.emit('quorvel://updater-progress', { kind: 'progress', version: '0.2.0', contentLength: 2048, chunkLength: 0, downloadedBytes: 0 });
    });
    expect(screen.getByRole('heading', { name: 'Updating Quorvel · v0.2.0' })).toBeInTheDocument();
    // Named by the screen's title, its fill as long as its value.
    expect(screen.getByRole('progressbar', { name: 'Updating Quorvel · v0.2.0' })).toHaveAttribute('aria-valuenow', '0');
    expect(document.querySelector<HTMLElement>('.startup-update-progress-fill')?.style.width).toBe('0%');
    expect(screen.getByText('0% completed')).toBeInTheDocument();
    expect(document.querySelector('.startup-update-card button')).toBeNull();

    // The install fails: the shell reports it, the command rejects.
    shell!.handle('install_app_update', () => Promise.reject('Kurulum başarısız'));
    shell!.handle('check_for_app_update', () => ({ version: '0.2.0', currentVersion: '0.1.5', notes: null, pubDate: null }));
    act(() => {
      shell!.emit('quorvel://updater-progress', { kind: 'error', version: '0.2.0', contentLength: null, chunkLength: null, downloadedBytes: null });
    });
    expect(screen.getByRole('heading', { name: 'The update could not be completed' })).toBeInTheDocument();
    expect(screen.getByText('There was a problem downloading the update. Please try again.')).toBeInTheDocument();

    const checksBefore = shell!.calls('check_for_app_update').length;
    act(() => screen.getByRole('button', { name: 'Retry' }).click());
    await flush();
    expect(shell!.calls('check_for_app_update').length).toBe(checksBefore + 1);
    expect(shell!.listenerCount('quorvel://updater-progress')).toBe(1);
    expect(screen.getByRole('heading', { name: 'The update could not be completed' })).toBeInTheDocument();
    expect(screen.queryByText('Kurulum başarısız')).toBeNull();

    act(() => screen.getByRole('button', { name: 'Skip and continue to the app' }).click());
    expect(screen.getByText('sign-in')).toBeInTheDocument();
  });

  it('says so when the disk is too full for the update, and tries again only when Retry is chosen', async () => {
    const release = { version: '0.2.0', currentVersion: '0.1.5', notes: null, pubDate: null };
    shell!.handle('check_for_app_update', () => release);
    shell!.handle('install_app_update', () => Promise.reject('Güncelleme için diskte yeterli boş alan yok.'));
    renderShell();
    await flush();
    expect(screen.getByRole('heading', { name: 'The update could not be completed' })).toBeInTheDocument();
    const diskFull = 'There is not enough free disk space to install the update. Free up some space, then choose Retry.';
    expect(screen.getByText(diskFull)).toBeInTheDocument();
    expect(screen.queryByText('There was a problem downloading the update. Please try again.')).toBeNull();

    // Nothing tries again by itself.
    const checks = shell!.calls('check_for_app_update').length;
    const installs = shell!.calls('install_app_update').length;
    await flush();
    await flush();
    expect(shell!.calls('check_for_app_update')).toHaveLength(checks);
    expect(shell!.calls('install_app_update')).toHaveLength(installs);

    act(() => screen.getByRole('button', { name: 'Retry' }).click());
    await flush();
    expect(shell!.calls('check_for_app_update')).toHaveLength(checks + 1);
    expect(shell!.calls('install_app_update')).toHaveLength(installs + 1);
    expect(screen.getByText(diskFull)).toBeInTheDocument();
  });

  it('tells the tray the signed-in state and presence, and follows its log-out and presence items', async () => {
    shell!.handle('check_for_app_update', () => null);
    shell!.handle('plugin:deep-link|get_current', () => null);
    localStorage.setItem('accessToken', 'stored');
    localStorage.setItem('user', JSON.stringify(alice.user));
    renderShell();
    await flush();
    const lastSync = () => shell!.calls('sync_tray_menu_state').at(-1)?.args;
    expect(lastSync()).toEqual({ isAuthenticated: true, presencePreference: 'online', language: 'en' });
    expect(shell!.listenerCount('quorvel://tray-action')).toBe(1);

    act(() => {
      shell!.emit('quorvel://tray-action', { kind: 'setPresence', presence: 'dnd' });
    });
    await flush();
    expect(usePresenceStore.getState().preference).toBe('dnd');
    expect(lastSync()).toEqual({ isAuthenticated: true, presencePreference: 'dnd', language: 'en' });

    // A language switch reaches the tray's texts, also from the system language.
    act(() => useSettingsStore.getState().setLocalePreference('tr'));
    await flush();
    expect(lastSync()).toEqual({ isAuthenticated: true, presencePreference: 'dnd', language: 'tr' });
    // So does the desktop notification's action.
    expect(mocks.relabelNotificationActions).toHaveBeenLastCalledWith('tr');
    const system = vi.spyOn(navigator, 'language', 'get').mockReturnValue('en-GB');
    act(() => useSettingsStore.getState().setLocalePreference('system'));
    await flush();
    expect(lastSync()).toEqual({ isAuthenticated: true, presencePreference: 'dnd', language: 'en' });
    system.mockReturnValue('tr-TR');
    act(() => {
      window.dispatchEvent(new Event('languagechange'));
    });
    await flush();
    expect(lastSync()).toEqual({ isAuthenticated: true, presencePreference: 'dnd', language: 'tr' });
    system.mockRestore();
    act(() => useSettingsStore.getState().setLocalePreference('en'));
    await flush();

    act(() => {
      shell!.emit('quorvel://tray-action', { kind: 'setPresence', presence: 'busy' });
    });
    await flush();
    expect(usePresenceStore.getState().preference).toBe('dnd');

    act(() => {
      shell!.emit('quorvel://tray-action', { kind: 'logout', presence: null });
    });
    await flush();
    expect(useAuthStore.getState().isAuthenticated).toBe(false);
    expect(screen.getByText('sign-in')).toBeInTheDocument();
    expect(lastSync()).toEqual({ isAuthenticated: false, presencePreference: 'online', language: 'en' });
  });

  it('acts once on the start link and on links that arrive later, and removes its listeners on unmount', async () => {
    shell!.handle('check_for_app_update', () => null);
    shell!.handle('plugin:deep-link|get_current', () => ['https://elsewhere.test', 'quorvel://auth?code=H2']);
    mocks.exchangeHandoff.mockResolvedValue(alice);
    mocks.join.mockResolvedValue({ id: 'server-9', name: 'Nine' });
    const view = renderShell();
    await flush();
    expect(mocks.exchangeHandoff).toHaveBeenCalledTimes(1);
    expect(mocks.exchangeHandoff).toHaveBeenCalledWith('H2');
    expect(shell!.listenerCount('deep-link://new-url')).toBe(1);

    act(() => {
      shell!.emit('deep-link://new-url', ['quorvel://invite/CODE7']);
      shell!.emit('deep-link://new-url', ['quorvel://invite/CODE7']);
    });
    await flush();
    expect(mocks.join).toHaveBeenCalledTimes(1);
    expect(mocks.join).toHaveBeenCalledWith('CODE7');

    view.unmount();
    await flush();
    expect(shell!.listenerCount('deep-link://new-url')).toBe(0);
    expect(shell!.listenerCount('quorvel://tray-action')).toBe(0);
    expect(shell!.listenerCount('quorvel://updater-progress')).toBe(0);
  });

  it('says so when desktop links cannot be set up', async () => {
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    shell!.handle('check_for_app_update', () => null);
    shell!.fail('plugin:deep-link|get_current', 'refused');
    renderShell();
    await flush();
    expect(console.warn).toHaveBeenCalledWith('[app] deep link bootstrap failed', 'refused');
    expect(screen.getByText('Desktop links could not be initialized. Try reopening the app.', { selector: '.toast-message' })).toBeInTheDocument();
  });
});
