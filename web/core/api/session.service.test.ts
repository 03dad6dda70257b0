// @vitest-environment node
import { fixtureCredentials, fixtureIds } from '@quorvel/local-service';
import { afterAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { markTokenSpent } from '../session/renewalLock';
import { startClientHarness } from '../test/localService';

// The origin is read when the client's modules load, so they come after the service.
const harness = await startClientHarness();
const { authApi, legalApi, serverApi } = await import('./index');
const { fetchWithAuth, getValidAccessToken, hubRestartMinValiditySeconds, useAuthStore } = await import('../session');
const { apiBaseUrl } = await import('../config');
const { getApiErrorMessage } = await import('../i18n');
const { useSettingsStore } = await import('../settings/settingsStore');

const { service, services } = harness;
const lounge = fixtureIds.servers.lounge;

afterAll(() => harness.stop());
beforeEach(() => {
  harness.reset();
  useAuthStore.setState({ user: null, isAuthenticated: false });
  useSettingsStore.getState().setLocalePreference('en');
});

/** Signs in through the client; `ttl` sets the lifetime of the access token it gets. */
async function signIn(ttl?: number, who: keyof typeof fixtureCredentials = 'alice') {
  if (ttl !== undefined) service.control.setTokenLifetimes({ accessTokenTtlSeconds: ttl });
  const answer = await authApi.login(fixtureCredentials[who]);
  useAuthStore.getState().setAuth(answer.user, answer.accessToken, answer.refreshToken);
  service.control.setTokenLifetimes({ accessTokenTtlSeconds: 15 * 60 });
  service.control.clearRequests();
  return answer;
}

const refreshes = () => harness.requests('POST', '/api/auth/refresh');
const stored = (key: string) => localStorage.getItem(key);

/** Whether a promise settles before the service has answered everything that is pending. */
async function settles(promise: Promise<unknown>): Promise<boolean> {
  let settled = false;
  promise.then(
    () => (settled = true),
    () => (settled = true),
  );
  await new Promise((resolve) => setTimeout(resolve, 0));
  return settled;
}

describe('renewal before expiry', () => {
  it('three concurrent requests with an expiring token cause exactly one refresh, and all three use the new token', async () => {
    const first = await signIn(30);
    const results = await Promise.all([serverApi.getAll(), serverApi.getServer(lounge), serverApi.getChannels(lounge)]);

    expect(results[1].name).toBe('Quorvel Lounge');
    expect(refreshes()).toHaveLength(1);
    const renewed = stored('accessToken');
    expect(renewed).not.toBe(first.accessToken);
    const gets = service.control.requests({ method: 'GET' });
    expect(gets.map((request) => request.authorization)).toEqual([`Bearer ${renewed}`, `Bearer ${renewed}`, `Bearer ${renewed}`]);
    expect(useAuthStore.getState().isAuthenticated).toBe(true);
    // A renewal of the REST client's own does not restart the hub.
    expect(services.restartSignalR).not.toHaveBeenCalled();
  });

  it.each([
    { caller: 'a REST call (margin 45)', ttl: 50, renews: false, action: () => serverApi.getAll() },
    { caller: 'the hub token factory (margin 60)', ttl: 50, renews: true, action: () => getValidAccessToken() },
    { caller: 'a REST call (margin 45)', ttl: 40, renews: true, action: () => serverApi.getAll() },
    {
      caller: 'a hub restart (margin 30)',
      ttl: 40,
      renews: false,
      action: () => getValidAccessToken({ minValiditySeconds: hubRestartMinValiditySeconds }),
    },
  ])('$caller with a token valid for $ttl s renews it: $renews', async ({ ttl, action, renews }) => {
    await signIn(ttl);
    await action();
    expect(refreshes()).toHaveLength(renews ? 1 : 0);
  });

  it('sends a token without a readable expiry unchanged until the service answers 401', async () => {
    await signIn();
    localStorage.setItem('accessToken', 'opaque-token');
    await serverApi.getAll();
    const gets = service.control.requests({ method: 'GET', path: '/api/servers' });
    expect(gets.map((request) => [request.authorization, request.status])).toEqual([
      ['Bearer opaque-token', 401],
      [`Bearer ${stored('accessToken')}`, 200],
    ]);
    expect(refreshes()).toHaveLength(1);
  });

  it('without a stored access token gives null and asks nothing, even with a refresh token', async () => {
    await signIn();
    localStorage.removeItem('accessToken');
    expect(await getValidAccessToken({ forceRefresh: true })).toBeNull();
    expect(refreshes()).toHaveLength(0);
  });

  it('restarts the hub once when one of two joined callers asks for it', async () => {
    await signIn();
    const [a, b] = await Promise.all([
      getValidAccessToken({ forceRefresh: true, restartRealtime: true }),
      getValidAccessToken({ forceRefresh: true }),
    ]);
    expect(a).toBe(b);
    expect(refreshes()).toHaveLength(1);
    await vi.waitFor(() => expect(services.restartSignalR).toHaveBeenCalledTimes(1));
  });

  it('forgets a restart asked for by a renewal that failed', async () => {
    await signIn();
    service.control.failNext({ path: '/api/auth/refresh', status: 500 });
    expect(await getValidAccessToken({ forceRefresh: true, restartRealtime: true })).toBeNull();
    expect(await getValidAccessToken({ forceRefresh: true })).not.toBeNull();
    expect(services.restartSignalR).not.toHaveBeenCalled();
  });
});

describe('a 401 answer', () => {
  it('renews once and retries each request once; the callers get the retried answers and the hub restarts once', async () => {
    await signIn();
    service.control.advanceClock(60 * 60); // the service now sees the token as expired

    const results = await Promise.all([serverApi.getAll(), serverApi.getChannels(lounge), serverApi.getChannelCategories(lounge)]);

    expect(results[0].map((server) => server.id)).toContain(lounge);
    expect(results[1].length).toBeGreaterThan(0);
    expect(refreshes()).toHaveLength(1);
    const statuses = service.control.requests({ method: 'GET' }).map((request) => request.status);
    expect(statuses.sort()).toEqual([200, 200, 200, 401, 401, 401]);
    await vi.waitFor(() => expect(services.restartSignalR).toHaveBeenCalledTimes(1));
  });

  it('on the retried request too is the caller\'s error, without a second renewal', async () => {
    await signIn();
    service.control.failNext({ method: 'GET', path: '/api/servers', status: 401, count: 2 });
    await expect(serverApi.getAll()).rejects.toMatchObject({ response: { status: 401 } });
    expect(refreshes()).toHaveLength(1);
    expect(services.reloadPage).not.toHaveBeenCalled();
  });
});

describe('a refused renewal', () => {
  it.each([
    ['the service refuses a refresh token spent elsewhere', 'reuse'],
    ['the service answers 400', 400],
    ['the service answers 401', 401],
    ['the service answers 403', 403],
    ['no refresh token is stored', 'none'],
  ] as const)('forces the log-out when %s', async (_name, refusal) => {
    await signIn();
    service.control.advanceClock(60 * 60);
    if (refusal === 'reuse') {
      const spent = await fetch(`${apiBaseUrl}/auth/refresh`, {
        method: 'POST',
        headers: { 'Content-Type': 'application/json' },
        body: JSON.stringify({ token: stored('refreshToken') }),
      });
      expect(spent.status).toBe(200);
    } else if (refusal === 'none') {
      localStorage.removeItem('refreshToken');
    } else {
      service.control.failNext({ path: '/api/auth/refresh', status: refusal, body: { code: 'auth.refresh_token_invalid' } });
    }
    sessionStorage.setItem('quorvel.voice.resume', '{}');
    localStorage.setItem('quorvel.voice.pendingLeaves', '[]');

    const call = serverApi.getAll();

    await vi.waitFor(() => expect(services.reloadPage).toHaveBeenCalledTimes(1));
    expect(services.stopSignalR).toHaveBeenCalled();
    expect([stored('accessToken'), stored('refreshToken'), stored('user')]).toEqual([null, null, null]);
    expect(sessionStorage.getItem('quorvel.voice.resume')).toBeNull();
    expect(stored('quorvel.voice.pendingLeaves')).toBe('[]');
    // The sign-in screen after the reload says why.
    expect(sessionStorage.getItem('quorvel.session.ended')).toBe('refused');
    // The caller's own error handling never runs before the reload.
    expect(await settles(call)).toBe(false);
  });
});

describe('tabs of one profile renewing at once', () => {
  /** What another tab does with the lock: spends the stored refresh token and stores the new pair (after `storeAfterMs`). */
  async function renewInOtherTab(storeAfterMs = 0): Promise<void> {
    const answer = await fetch(`${apiBaseUrl}/auth/refresh`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ token: stored('refreshToken') }),
    });
    expect(answer.status).toBe(200);
    const pair = (await answer.json()) as { accessToken: string; refreshToken: string; user: unknown };
    const store = () => {
      localStorage.setItem('accessToken', pair.accessToken);
      localStorage.setItem('refreshToken', pair.refreshToken);
      localStorage.setItem('user', JSON.stringify(pair.user));
    };
    if (storeAfterMs > 0) setTimeout(store, storeAfterMs);
    else store();
  }

  it('a tab granted the lock before the other tab\'s pair reached its storage waits for that pair instead of spending the token', async () => {
    await signIn(30);
    // A lock manager shared by both tabs: what one holds, the other's query sees at once.
    const held: string[] = [];
    const locks = {
      request: vi.fn(async (name: string, callback: () => Promise<unknown>) => {
        held.push(name);
        try {
          return await callback();
        } finally {
          held.splice(held.indexOf(name), 1);
        }
      }),
      query: vi.fn(async () => ({ held: held.map((name) => ({ name })), pending: [] })),
    };
    vi.stubGlobal('navigator', { locks });
    try {
      // The other tab spends the token and marks it; its new pair reaches this tab's storage 300 ms later.
      const spent = stored('refreshToken')!;
      await renewInOtherTab(300);
      await markTokenSpent(spent);
      const servers = await serverApi.getAll();
      expect(servers.length).toBeGreaterThan(0);
    } finally {
      vi.stubGlobal('navigator', undefined);
    }
    expect(refreshes()).toHaveLength(1);
    expect(services.reloadPage).not.toHaveBeenCalled();
    const gets = service.control.requests({ method: 'GET', path: '/api/servers' });
    expect(gets.at(-1)?.authorization).toBe(`Bearer ${stored('accessToken')}`);
  });

  it('a tab that waited for the lock takes the pair the other tab stored instead of spending the token again', async () => {
    await signIn(30);
    const request = vi.fn(async (_name: string, renew: () => Promise<unknown>) => {
      await renewInOtherTab();
      return renew();
    });
    vi.stubGlobal('navigator', { locks: { request } });
    try {
      const servers = await serverApi.getAll();
      expect(servers.length).toBeGreaterThan(0);
    } finally {
      vi.stubGlobal('navigator', undefined);
    }
    expect(request).toHaveBeenCalledWith('quorvel.session.renewal', expect.any(Function));
    expect(refreshes()).toHaveLength(1);
    expect(services.reloadPage).not.toHaveBeenCalled();
    const gets = service.control.requests({ method: 'GET', path: '/api/servers' });
    expect(gets.at(-1)?.authorization).toBe(`Bearer ${stored('accessToken')}`);
    expect(useAuthStore.getState().isAuthenticated).toBe(true);
  });

  it('a tab whose renewal was refused reads the stored pair again before it signs out', async () => {
    await signIn(30);
    // This tab's renewal reaches the service after the other tab's.
    service.control.failNext({ path: '/api/auth/refresh', delayMs: 150 });
    const call = serverApi.getAll();
    await vi.waitFor(() => expect(refreshes()).toHaveLength(1));
    await renewInOtherTab();
    const renewedPair = [stored('accessToken'), stored('refreshToken')];
    await call.catch(() => undefined);
    expect(services.reloadPage).not.toHaveBeenCalled();
    expect([stored('accessToken'), stored('refreshToken')]).toEqual(renewedPair);
  });
});

describe('a renewal that cannot reach the service', () => {
  it.each([
    ['the connection drops', { drop: true }],
    ['the service answers 500', { status: 500 }],
    ['the service answers 503', { status: 503 }],
  ])('keeps the session when %s, and the next request renews it', async (_name, failure) => {
    const session = await signIn();
    service.control.advanceClock(60 * 60);
    service.control.failNext({ path: '/api/auth/refresh', ...failure });

    await expect(serverApi.getAll()).rejects.toMatchObject({ response: { status: 401 } });

    expect(services.reloadPage).not.toHaveBeenCalled();
    expect(services.stopSignalR).not.toHaveBeenCalled();
    expect([stored('accessToken'), stored('refreshToken')]).toEqual([session.accessToken, session.refreshToken]);
    expect(useAuthStore.getState().isAuthenticated).toBe(true);

    expect((await serverApi.getAll()).length).toBeGreaterThan(0);
    expect(refreshes().map((request) => request.status)).toEqual(['status' in failure ? failure.status : null, 200]);
  });
});

describe('a renewal answered after the session changed', () => {
  it.each<[string, () => Promise<unknown>, string | null]>([
    ['the user logged out', () => useAuthStore.getState().logout(), null],
    ['someone else signed in', () => signIn(undefined, 'bob'), 'bob'],
  ])('is dropped when %s meanwhile', async (_name, change, owner) => {
    await signIn();
    service.control.failNext({ path: '/api/auth/refresh', delayMs: 150 });
    const renewal = getValidAccessToken({ forceRefresh: true, restartRealtime: true });
    await vi.waitFor(() => expect(refreshes()).toHaveLength(1));
    await change();
    const after = [stored('accessToken'), stored('refreshToken'), stored('user')];

    expect(await renewal).toBeNull();
    expect([stored('accessToken'), stored('refreshToken'), stored('user')]).toEqual(after);
    expect(useAuthStore.getState().user?.username ?? null).toBe(owner);
    expect(services.restartSignalR).not.toHaveBeenCalled();
  });
});

describe('sign-in and registration failures', () => {
  it.each([
    ['a wrong password (400)', () => authApi.login({ identifier: 'alice', password: 'not-her-password' }), undefined, 'The username or password is incorrect.'],
    [
      'a wrong password answered 401',
      () => authApi.login({ identifier: 'alice', password: 'not-her-password' }),
      { path: '/api/auth/login', status: 401, body: { code: 'auth.invalid_credentials', message: 'Unauthorized' } },
      'The username or password is incorrect.',
    ],
    [
      'a taken username',
      async () => {
        const { documents } = await legalApi.getCatalog();
        const acceptedLegalDocuments = documents.filter((doc) => doc.requiredForRegistration).map(({ slug, version }) => ({ slug, version }));
        return authApi.register({ username: 'bob', email: 'b2@quorvel.test', password: 'long-enough', acceptedLegalDocuments });
      },
      undefined,
      'That username is already taken.',
    ],
    [
      'a handoff code answered 401',
      () => authApi.exchangeHandoff('stale-code'),
      { path: '/api/auth/handoff/exchange', status: 401, body: { code: 'auth.handoff_code_invalid' } },
      'The handoff link is invalid or has expired.',
    ],
    ['a banned account', () => authApi.login(fixtureCredentials.dave), 'ban', 'This account is restricted across the platform.'],
  ] as const)('show the service\'s error for %s, with no renewal and no reload', async (_name, attempt, failure, text) => {
    // A stale session in storage must not turn the sign-in failure into a renewal.
    await signIn();
    if (failure === 'ban') service.control.banUser(fixtureIds.users.dave, 'tr');
    else if (failure) service.control.failNext(failure);

    const error = await attempt().then(
      () => {
        throw new Error('expected a failure');
      },
      (reason: unknown) => reason,
    );

    expect(getApiErrorMessage(error, 'login.error.generic')).toBe(text);
    expect(refreshes()).toHaveLength(0);
    expect(services.reloadPage).not.toHaveBeenCalled();
  });

  it('show the Turkish text in Turkish', async () => {
    useSettingsStore.getState().setLocalePreference('tr');
    const error = await authApi.login({ identifier: 'alice', password: 'wrong-password' }).catch((reason: unknown) => reason);
    expect(getApiErrorMessage(error, 'login.error.generic')).toBe('Kullanıcı adı veya şifre hatalı.');
  });
});

describe('the platform-wide ban', () => {
  it.each([
    ['in Turkish', 'tr'],
    ['in English', 'en'],
    ['by its code alone', 'code-only'],
  ] as const)('recognised %s ends the session after rejecting the call', async (_name, wording) => {
    await signIn(undefined, 'carol');
    service.control.banUser(fixtureIds.users.carol, wording);

    await expect(serverApi.getAll()).rejects.toMatchObject({ response: { status: 403 } });

    expect(services.stopSignalR).toHaveBeenCalled();
    expect(services.reloadPage).toHaveBeenCalledTimes(1);
    expect([stored('accessToken'), stored('refreshToken'), stored('user')]).toEqual([null, null, null]);
  });

  it.each([
    ['another message', { code: 'moderation.forbidden', message: 'You may not do that here.' }],
    ['a message that is not a text', { message: { text: 'platform-wide' } }],
    ['no body', ''],
  ])('is not read into a 403 with %s', async (_name, body) => {
    const session = await signIn();
    service.control.failNext({ path: '/api/servers', status: 403, body });
    await expect(serverApi.getAll()).rejects.toMatchObject({ response: { status: 403 } });
    expect(services.reloadPage).not.toHaveBeenCalled();
    expect(stored('accessToken')).toBe(session.accessToken);
  });
});

describe('fetchWithAuth', () => {
  const url = () => `${apiBaseUrl}/servers`;

  it('sends nothing without a token', async () => {
    expect(await fetchWithAuth(url())).toBeNull();
    expect(service.control.requests()).toHaveLength(0);
  });

  it('renews on a 401 and hands back the retry\'s answer, restarting the hub', async () => {
    await signIn();
    service.control.advanceClock(60 * 60);
    const response = await fetchWithAuth(url(), { headers: { Accept: 'application/json' } });
    expect(response?.status).toBe(200);
    expect(refreshes()).toHaveLength(1);
    const [, retry] = service.control.requests({ path: '/api/servers' });
    expect(retry?.authorization).toBe(`Bearer ${stored('accessToken')}`);
    await vi.waitFor(() => expect(services.restartSignalR).toHaveBeenCalledTimes(1));
  });

  it('ends the session with the notice when the renewal is refused', async () => {
    await signIn();
    service.control.advanceClock(60 * 60);
    service.control.failNext({ path: '/api/auth/refresh', status: 401 });
    const call = fetchWithAuth(url());
    await vi.waitFor(() => expect(services.reloadPage).toHaveBeenCalledTimes(1));
    expect(refreshes()).toHaveLength(1);
    expect([stored('accessToken'), stored('refreshToken'), stored('user')]).toEqual([null, null, null]);
    expect(sessionStorage.getItem('quorvel.session.ended')).toBe('refused');
    expect(await settles(call)).toBe(false);
  });

  it.each([
    ['asked not to retry', { retryUnauthorized: false }, undefined, 0],
    ['the renewal fails', {}, 500, 1],
  ])('hands back the first 401 when %s, and keeps the session', async (_name, options, refreshStatus, refreshCount) => {
    await signIn();
    service.control.advanceClock(60 * 60);
    if (refreshStatus) service.control.failNext({ path: '/api/auth/refresh', status: refreshStatus });
    const response = await fetchWithAuth(url(), {}, options);
    expect(response?.status).toBe(401);
    expect(refreshes()).toHaveLength(refreshCount);
    expect(services.reloadPage).not.toHaveBeenCalled();
    expect(stored('refreshToken')).not.toBeNull();
  });
});
