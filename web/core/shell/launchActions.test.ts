// @vitest-environment jsdom
import { AxiosError, AxiosHeaders } from 'axios';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { bindServices } from '../services';
import { useAuthStore } from '../session';
import { useServerStore, useToastStore, useWorkspaceStore, usePresenceStore } from '../stores';
import { makeChannel, makeServer } from '../test/storeFactories';
import { createLaunchActions, handleTrayAction, openInvitedServer } from './launchActions';
import type { AuthResponse } from '../records';

const mocks = vi.hoisted(() => ({
  exchangeHandoff: vi.fn(),
  join: vi.fn(),
  getInvite: vi.fn(),
  getServer: vi.fn(),
  updateMe: vi.fn(),
  loadServerBundle: vi.fn(),
  joinServer: vi.fn(async () => {}),
}));

vi.mock('../api', async (importOriginal) => {
  const actual = await importOriginal<typeof import('../api')>();
  return {
    ...actual,
    authApi: { ...actual.authApi, exchangeHandoff: mocks.exchangeHandoff },
    inviteApi: { join: mocks.join, get: mocks.getInvite },
    serverApi: { ...actual.serverApi, getServer: mocks.getServer },
    userApi: { ...actual.userApi, updateMe: mocks.updateMe },
  };
});
vi.mock('../stores/loadServerBundle', async (importOriginal) => ({
  ...(await importOriginal<typeof import('../stores/loadServerBundle')>()),
  loadServerBundle: mocks.loadServerBundle,
}));
vi.mock('../../chat/realtime/hubConnection', () => ({ joinServer: mocks.joinServer }));

function apiError(status: number, code: string): AxiosError {
  const config = { headers: new AxiosHeaders() };
  return new AxiosError('failed', 'ERR_BAD_REQUEST', config, {}, { status, statusText: '', data: { code, message: 'service text' }, headers: {}, config });
}

function authAnswer(id: string): AuthResponse {
  return {
    user: {
      id,
      username: id,
      displayName: id,
      email: `${id}@quorvel.test`,
      avatarUrl: null,
      status: 'online',
      isPlatformAdmin: false,
      allowDirectMessagesFromNonFriends: true,
    },
    accessToken: `access-${id}`,
    refreshToken: `refresh-${id}`,
  };
}

const toasts = () => useToastStore.getState().toasts.map(({ type, message }) => [type, message]);

let restoreServices: () => void;
const leaveVoice = vi.fn(async () => {});
const stopHub = vi.fn(async () => {});

beforeEach(() => {
  localStorage.clear();
  vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
  restoreServices = bindServices({ leaveVoiceChannel: leaveVoice, stopSignalR: stopHub });
  useAuthStore.setState({ user: null, isAuthenticated: false });
  useToastStore.setState({ toasts: [] });
  useServerStore.getState().reset();
  for (const mock of Object.values(mocks)) mock.mockReset();
  mocks.joinServer.mockResolvedValue(undefined);
  mocks.loadServerBundle.mockResolvedValue([makeChannel({ id: 'voice', type: 'voice' }), makeChannel({ id: 'text', type: 'text' })]);
  leaveVoice.mockClear();
  stopHub.mockClear();
});

afterEach(() => {
  restoreServices();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe('openInvitedServer', () => {
  it('adds the server, makes it active and selects its first text channel', async () => {
    useWorkspaceStore.getState().setActiveWorkspace('friends');
    await openInvitedServer('server-2', makeServer({ id: 'server-2', name: 'Two' }));
    const servers = useServerStore.getState();
    expect(servers.servers.map((server) => server.name)).toEqual(['Two']);
    expect(servers.activeServerId).toBe('server-2');
    expect(servers.activeTextChannelId).toBe('text');
    expect(servers.activeChannelId).toBe('text');
    expect(useWorkspaceStore.getState().activeWorkspace).toBe('server');
    await vi.waitFor(() => expect(mocks.joinServer).toHaveBeenCalledWith('server-2', { session: expect.any(Number) }));
  });

  it('fetches a server that is not listed when no record came with it', async () => {
    mocks.getServer.mockResolvedValue(makeServer({ id: 'server-3', name: 'Three' }));
    mocks.loadServerBundle.mockResolvedValue([makeChannel({ id: 'v', type: 'voice' })]);
    await openInvitedServer('server-3', null);
    expect(useServerStore.getState().servers.map((server) => server.id)).toEqual(['server-3']);
    expect(useServerStore.getState().activeTextChannelId).toBeNull();
    expect(useServerStore.getState().activeChannelId).toBe('v');
  });
});

describe('acceptInvite', () => {
  beforeEach(() => {
    useAuthStore.setState({ isAuthenticated: true, user: authAnswer('alice').user });
  });

  it('joins once per code and says so', async () => {
    mocks.join.mockResolvedValue(makeServer({ id: 'server-2' }));
    const actions = createLaunchActions();
    await Promise.all([actions.acceptInvite('ABC'), actions.acceptInvite('ABC')]);
    await actions.acceptInvite('ABC');
    expect(mocks.join).toHaveBeenCalledTimes(1);
    expect(toasts()).toEqual([['success', 'Invite accepted']]);
  });

  it('opens the server of an invite the user already belongs to', async () => {
    mocks.join.mockRejectedValue(apiError(409, 'invites.already_member'));
    mocks.getInvite.mockResolvedValue({ serverId: 'server-1' });
    mocks.getServer.mockResolvedValue(makeServer({ id: 'server-1' }));
    await createLaunchActions().acceptInvite('ABC');
    expect(useServerStore.getState().activeServerId).toBe('server-1');
    expect(toasts()).toEqual([['info', 'You were already in this server, so it opened directly']]);
  });

  it.each([
    ['a join failure with a known code', apiError(404, 'invites.not_found'), null],
    ['a failed look-up after the conflict', apiError(409, 'invites.already_member'), new Error('gone')],
  ])('shows %s and lets the code be tried again', async (_name, joinError, lookupError) => {
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    mocks.join.mockRejectedValue(joinError);
    mocks.getInvite.mockRejectedValue(lookupError);
    const actions = createLaunchActions();
    await actions.acceptInvite('ABC');
    expect(toasts()).toHaveLength(1);
    expect(toasts()[0]?.[0]).toBe('error');
    expect(toasts()[0]?.[1]).not.toBe('service text');
    mocks.join.mockResolvedValue(makeServer({ id: 'server-2' }));
    await actions.acceptInvite('ABC');
    expect(mocks.join).toHaveBeenCalledTimes(2);
  });

  it('does not call a successful join failed when only loading the server afterwards fails', async () => {
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    mocks.join.mockResolvedValue(makeServer({ id: 'server-2' }));
    mocks.loadServerBundle.mockRejectedValue(new Error('bundle'));
    await createLaunchActions().acceptInvite('ABC');
    expect(toasts()).toEqual([['success', 'Invite accepted']]);
    expect(useServerStore.getState().servers.map((server) => server.id)).toEqual(['server-2']);
  });
});

describe('completeHandoff', () => {
  it('signs in, then accepts the invite that came with the code', async () => {
    mocks.exchangeHandoff.mockResolvedValue(authAnswer('bob'));
    mocks.join.mockImplementation(async () => {
      expect(useAuthStore.getState().isAuthenticated).toBe(true);
      return makeServer({ id: 'server-2' });
    });
    const actions = createLaunchActions();
    await Promise.all([actions.completeHandoff('H', 'I'), actions.completeHandoff('H', 'I')]);
    expect(mocks.exchangeHandoff).toHaveBeenCalledTimes(1);
    expect(mocks.exchangeHandoff).toHaveBeenCalledWith('H');
    expect(mocks.join).toHaveBeenCalledTimes(1);
    expect(useAuthStore.getState().user?.id).toBe('bob');
    expect(localStorage.getItem('accessToken')).toBe('access-bob');
  });

  it('ends the session of someone already signed in before the new one begins', async () => {
    useAuthStore.getState().setAuth(authAnswer('alice').user, 'access-alice', 'refresh-alice');
    useServerStore.getState().setServers([makeServer({ id: 'alice-server' })]);
    mocks.exchangeHandoff.mockResolvedValue(authAnswer('bob'));
    await createLaunchActions().completeHandoff('H', null);
    expect(leaveVoice).toHaveBeenCalledTimes(1);
    expect(stopHub).toHaveBeenCalledTimes(1);
    expect(useServerStore.getState().servers).toEqual([]);
    expect(useAuthStore.getState().user?.id).toBe('bob');
  });

  it('keeps the old session when the exchange fails, and lets the code be tried again', async () => {
    useAuthStore.getState().setAuth(authAnswer('alice').user, 'access-alice', 'refresh-alice');
    mocks.exchangeHandoff.mockRejectedValueOnce(apiError(401, 'auth.handoff_invalid'));
    const actions = createLaunchActions();
    await actions.completeHandoff('H', 'I');
    expect(useAuthStore.getState().user?.id).toBe('alice');
    expect(stopHub).not.toHaveBeenCalled();
    expect(mocks.join).not.toHaveBeenCalled();
    expect(toasts()).toHaveLength(1);
    expect(toasts()[0]?.[0]).toBe('error');

    mocks.exchangeHandoff.mockResolvedValue(authAnswer('bob'));
    await actions.completeHandoff('H', null);
    expect(mocks.exchangeHandoff).toHaveBeenCalledTimes(2);
  });
});

describe('actOnTarget', () => {
  it('keeps an invite until someone signs in, and joins at once when signed in', async () => {
    mocks.join.mockResolvedValue(makeServer({ id: 'server-2' }));
    const actions = createLaunchActions();
    await actions.actOnTarget({ handoffCode: null, inviteCode: 'LATER' });
    expect(mocks.join).not.toHaveBeenCalled();
    expect(actions.takePendingInvite()).toBe('LATER');
    expect(actions.takePendingInvite()).toBeNull();

    useAuthStore.setState({ isAuthenticated: true, user: authAnswer('alice').user });
    await actions.actOnTarget({ handoffCode: null, inviteCode: 'NOW' });
    expect(mocks.join).toHaveBeenCalledWith('NOW');
  });
});

describe('handleTrayAction', () => {
  it('logs out from the tray', async () => {
    useAuthStore.getState().setAuth(authAnswer('alice').user, 'a', 'r');
    await handleTrayAction({ kind: 'logout', presence: null });
    expect(useAuthStore.getState().isAuthenticated).toBe(false);
    expect(localStorage.getItem('accessToken')).toBeNull();
  });

  it.each([
    ['dnd', 'dnd', 1],
    ['busy', 'online', 0],
    [null, 'online', 0],
  ])('a presence choice of %s leaves the preference %s', async (presence, expected, calls) => {
    useAuthStore.getState().setAuth(authAnswer('alice').user, 'a', 'r');
    usePresenceStore.getState().setPreference('online');
    mocks.updateMe.mockResolvedValue(authAnswer('alice').user);
    await handleTrayAction({ kind: 'setPresence', presence });
    expect(usePresenceStore.getState().preference).toBe(expected);
    expect(mocks.updateMe).toHaveBeenCalledTimes(calls);
  });

  it('ignores an unknown kind', async () => {
    useAuthStore.getState().setAuth(authAnswer('alice').user, 'a', 'r');
    await handleTrayAction({ kind: 'quit', presence: null });
    expect(useAuthStore.getState().isAuthenticated).toBe(true);
  });
});
