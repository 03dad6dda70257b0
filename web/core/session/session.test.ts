// @vitest-environment node
import { afterAll, beforeEach, describe, expect, it, vi } from 'vitest';
import type { User } from '../records';
import { bindServices } from '../services';
import { MemoryStorage } from '../test/memoryStorage';
import { useAuthStore } from './authStore';
import { registerSessionReset, resetSessionStores } from './resetRegistry';
import { clearStoredSession, readStoredToken } from './storage';
import { decodeBase64Url, isTokenExpiring, readTokenExpiry, storeSession, withBearer } from './tokens';

const alice: User = {
  id: '6f1c2d3e-4a5b-4c6d-8e7f-0a1b2c3d4e01',
  username: 'alice',
  displayName: 'Alice',
  email: 'alice@quorvel.test',
  avatarUrl: null,
  status: 'online',
  isPlatformAdmin: false,
  allowDirectMessagesFromNonFriends: false,
};

function base64Url(text: string): string {
  return Buffer.from(text, 'utf8').toString('base64url');
}

function jwt(payload: unknown): string {
  return `${base64Url('{"alg":"HS256"}')}.${base64Url(JSON.stringify(payload))}.signature`;
}

const nowSeconds = () => Date.now() / 1000;

beforeEach(() => {
  vi.stubGlobal('localStorage', new MemoryStorage());
  vi.stubGlobal('sessionStorage', new MemoryStorage());
  useAuthStore.setState({ user: null, isAuthenticated: false });
});
afterAll(() => {
  vi.unstubAllGlobals();
});

describe('token expiry', () => {
  it.each([
    ['a numeric exp', jwt({ exp: 1_900_000_000 }), 1_900_000_000],
    ['a payload with UTF-8 text', jwt({ exp: 1_900_000_000, name: 'Çağrı' }), 1_900_000_000],
    ['an exp that is a text', jwt({ exp: '1900000000' }), null],
    ['no exp', jwt({ sub: 'x' }), null],
    ['a payload that is not JSON', `a.${base64Url('not json')}.c`, null],
    ['a payload that is not base64', 'a.%%%.c', null],
    ['no payload segment', 'just-one-segment', null],
  ])('reads %s', (_name, token, expected) => {
    expect(readTokenExpiry(token)).toBe(expected);
  });

  it('decodes base64url without padding', () => {
    expect(decodeBase64Url(base64Url('{"a":"?>"}'))).toBe('{"a":"?>"}');
    expect(decodeBase64Url('a')).toBeNull();
  });

  it.each([
    ['expires within the margin', 50, 60, true],
    ['expires just outside the margin', 50, 45, false],
    ['has expired already', -10, 0, true],
  ])('counts a token that %s as expiring: %s', (_name, validFor, margin, expected) => {
    expect(isTokenExpiring(jwt({ exp: nowSeconds() + validFor }), margin)).toBe(expected);
  });

  it.each([
    ['an exp of 0', jwt({ exp: 0 })],
    ['no readable exp', 'opaque'],
  ])('never counts a token with %s as expiring', (_name, token) => {
    expect(isTokenExpiring(token, 3600)).toBe(false);
  });
});

describe('stored session', () => {
  it('reads tokens trimmed, and blank ones as absent', () => {
    localStorage.setItem('accessToken', '  abc \n');
    localStorage.setItem('refreshToken', '   ');
    expect(readStoredToken('accessToken')).toBe('abc');
    expect(readStoredToken('refreshToken')).toBeNull();
  });

  it('storeSession writes the three keys and signs the store in', () => {
    storeSession({ user: alice, accessToken: 'a', refreshToken: 'r' });
    expect([localStorage.getItem('accessToken'), localStorage.getItem('refreshToken')]).toEqual(['a', 'r']);
    expect(JSON.parse(localStorage.getItem('user')!)).toEqual(alice);
    expect(useAuthStore.getState()).toMatchObject({ user: alice, isAuthenticated: true });
  });

  it('clearing removes the session and the voice resume entry, and keeps pending voice leaves and settings', () => {
    storeSession({ user: alice, accessToken: 'a', refreshToken: 'r' });
    sessionStorage.setItem('quorvel.voice.resume', '{}');
    localStorage.setItem('quorvel.voice.pendingLeaves', '[]');
    localStorage.setItem('quorvel-settings', '{}');
    clearStoredSession();
    expect(['accessToken', 'refreshToken', 'user'].map((key) => localStorage.getItem(key))).toEqual([null, null, null]);
    expect(sessionStorage.getItem('quorvel.voice.resume')).toBeNull();
    expect(localStorage.length).toBe(2);
  });

  it('withBearer keeps the other headers', () => {
    const init = withBearer('tok', { method: 'PATCH', headers: { 'Content-Type': 'application/json' } });
    const headers = new Headers(init.headers);
    expect(init.method).toBe('PATCH');
    expect(headers.get('authorization')).toBe('Bearer tok');
    expect(headers.get('content-type')).toBe('application/json');
  });
});

describe('initFromStorage', () => {
  it.each([
    ['without allowDirectMessagesFromNonFriends', { allowDirectMessagesFromNonFriends: undefined }, { allowDirectMessagesFromNonFriends: true }],
    ['without status', { status: undefined }, { status: 'offline' }],
    ['with only an id', null, { id: 'u1', username: '', displayName: '', email: '', avatarUrl: null, isPlatformAdmin: false }],
  ])('restores a user %s with the defaults', (_name, change, expected) => {
    const user = change === null ? { id: 'u1' } : { ...alice, ...change };
    localStorage.setItem('user', JSON.stringify(user));
    localStorage.setItem('accessToken', 'a');
    useAuthStore.getState().initFromStorage();
    expect(useAuthStore.getState().isAuthenticated).toBe(true);
    expect(useAuthStore.getState().user).toMatchObject(expected);
  });

  it.each([
    ['no access token', { user: JSON.stringify(alice) }],
    ['no user', { accessToken: 'a' }],
  ])('stays signed out with %s', (_name, items) => {
    for (const [key, value] of Object.entries(items)) localStorage.setItem(key, value);
    useAuthStore.getState().initFromStorage();
    expect(useAuthStore.getState().isAuthenticated).toBe(false);
  });

  it.each(['{not json', '"alice"', 'null', '[1]'])('treats a stored user %s as no session and clears it', (text) => {
    localStorage.setItem('user', text);
    localStorage.setItem('accessToken', 'a');
    localStorage.setItem('refreshToken', 'r');
    useAuthStore.getState().initFromStorage();
    expect(useAuthStore.getState().isAuthenticated).toBe(false);
    expect(localStorage.length).toBe(0);
  });
});

describe('updateUser', () => {
  it('merges into the signed-in user and stores the result', () => {
    useAuthStore.getState().setAuth(alice, 'a', 'r');
    useAuthStore.getState().updateUser({ displayName: 'Alice B.', status: 'dnd' });
    expect(useAuthStore.getState().user).toEqual({ ...alice, displayName: 'Alice B.', status: 'dnd' });
    expect(JSON.parse(localStorage.getItem('user')!).displayName).toBe('Alice B.');
  });

  it('does nothing while signed out', () => {
    useAuthStore.getState().updateUser({ displayName: 'Ghost' });
    expect(useAuthStore.getState().user).toBeNull();
    expect(localStorage.getItem('user')).toBeNull();
  });
});

describe('logout', () => {
  it('leaves voice, then stops the hub, then clears the session and resets the stores in order', async () => {
    const steps: string[] = [];
    let voiceLeft: () => void = () => {};
    const unbind = bindServices({
      leaveVoiceChannel: () =>
        new Promise<void>((resolve) => {
          steps.push('leave voice');
          voiceLeft = resolve;
        }),
      stopSignalR: async () => {
        steps.push(`stop hub (session ${localStorage.getItem('accessToken') ? 'kept' : 'gone'})`);
      },
    });
    const unregister = [
      registerSessionReset('workspace', () => steps.push('workspace')),
      registerSessionReset('presence', () => {
        localStorage.removeItem('presencePreference');
        steps.push('presence');
      }),
      registerSessionReset('voice', () => steps.push('voice')),
    ];
    useAuthStore.getState().setAuth(alice, 'a', 'r');
    localStorage.setItem('presencePreference', 'dnd');
    localStorage.setItem('quorvel-settings', '{"state":{}}');
    sessionStorage.setItem('quorvel.voice.resume', '{}');

    const done = useAuthStore.getState().logout();
    await Promise.resolve();
    expect(steps).toEqual(['leave voice']);
    voiceLeft();
    await done;

    expect(steps).toEqual(['leave voice', 'stop hub (session kept)', 'presence', 'voice', 'workspace']);
    expect(useAuthStore.getState()).toMatchObject({ user: null, isAuthenticated: false });
    expect(localStorage.getItem('presencePreference')).toBeNull();
    expect(sessionStorage.getItem('quorvel.voice.resume')).toBeNull();
    expect(localStorage.getItem('quorvel-settings')).toBe('{"state":{}}');
    unregister.forEach((remove) => remove());
    unbind();
  });

  it('still ends the session when leaving voice and stopping the hub fail', async () => {
    const unbind = bindServices({
      leaveVoiceChannel: () => Promise.reject(new Error('no room')),
      stopSignalR: () => Promise.reject(new Error('no hub')),
    });
    vi.spyOn(console, 'error').mockImplementation(() => {});
    useAuthStore.getState().setAuth(alice, 'a', 'r');
    await useAuthStore.getState().logout();
    expect(useAuthStore.getState().isAuthenticated).toBe(false);
    expect(localStorage.getItem('accessToken')).toBeNull();
    unbind();
    vi.restoreAllMocks();
  });
});

describe('store resets', () => {
  it('run every registered reset even when one throws, and unregistered ones no more', () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const ran: string[] = [];
    const removeExtra = registerSessionReset('extra', () => ran.push('extra'));
    const removeServers = registerSessionReset('servers', () => {
      throw new Error('broken');
    });
    const removeFriends = registerSessionReset('friends', () => ran.push('friends'));
    resetSessionStores();
    expect(ran).toEqual(['friends', 'extra']);

    removeFriends();
    ran.length = 0;
    resetSessionStores();
    expect(ran).toEqual(['extra']);
    removeExtra();
    removeServers();
    vi.restoreAllMocks();
  });
});
