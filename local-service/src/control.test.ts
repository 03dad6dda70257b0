import { describe, expect, it } from 'vitest';
import { fixtureCredentials } from './fixtures.js';
import { handlers } from './routes/index.js';
import { routeTable } from './routes/table.js';
import { pathShape } from './router.js';
import { startLocalService } from './server.js';
import { jsonClient, tokenOf, useLocalService, type Who } from './testing.js';

const local = useLocalService({ signIn: [] });
const { call } = local;
const token = (who: Who = 'alice') => tokenOf(call, who);

describe('reset and seed', () => {
  it('reset forgets registered accounts and brings back the fixtures', async () => {
    await call('POST', '/__test__/seed', { body: { users: [{ username: 'zed', password: 'zed-password' }] } });
    expect((await call('POST', '/api/auth/login', { body: { identifier: 'zed', password: 'zed-password' } })).status).toBe(200);
    await call('POST', '/__test__/reset');
    expect((await call('POST', '/api/auth/login', { body: { identifier: 'zed', password: 'zed-password' } })).status).toBe(400);
    expect((await call('POST', '/api/auth/login', { body: fixtureCredentials.alice })).status).toBe(200);
  });

  it('reset to empty leaves no accounts', async () => {
    await call('POST', '/__test__/reset', { body: { fixtures: 'empty' } });
    expect((await call('POST', '/api/auth/login', { body: fixtureCredentials.alice })).status).toBe(400);
  });

  it('seed adds a server the seeded user sees', async () => {
    const { body } = await call('POST', '/__test__/seed', {
      body: {
        users: [{ id: '11111111-2222-4333-8444-555555555555', username: 'zed', password: 'zed-password' }],
        servers: [{ name: 'Zed Land', ownerId: '11111111-2222-4333-8444-555555555555', channels: [{ id: '11111111-2222-4333-8444-777777777777', name: 'chat', type: 'text', position: 0 }] }],
      },
    });
    expect(body.users).toEqual([{ id: '11111111-2222-4333-8444-555555555555', username: 'zed' }]);
    const session = (await call('POST', '/api/auth/login', { body: { identifier: 'zed', password: 'zed-password' } })).body;
    const servers = (await call('GET', '/api/servers', { token: session.accessToken })).body;
    expect(servers).toMatchObject([{ name: 'Zed Land', memberCount: 1 }]);
    const channels = (await call('GET', `/api/servers/${body.servers[0].id}/channels`, { token: session.accessToken })).body;
    expect(channels).toMatchObject([{ name: 'chat', type: 'text', categoryId: null }]);
  });

  it('refuses a server without an existing owner', async () => {
    const answer = await call('POST', '/__test__/seed', { body: { servers: [{ name: 'Orphan', ownerId: 'nobody' }] } });
    expect(answer.status).toBe(400);
  });

  it('reset also turns the clock and the token lifetimes back', async () => {
    await call('POST', '/__test__/clock', { body: { offsetSeconds: 3600 } });
    await call('POST', '/__test__/token-lifetimes', { body: { accessTokenTtlSeconds: 5 } });
    await call('POST', '/__test__/reset');
    expect((await call('GET', '/__test__/clock')).body.offsetSeconds).toBe(0);
    const access = await token();
    const payload = JSON.parse(Buffer.from(access.split('.')[1]!, 'base64url').toString());
    expect(payload.exp - payload.iat).toBe(15 * 60);
  });
});

describe('restart', () => {
  it('takes no access or refresh token issued before, cuts the hub, and keeps the data; a reset brings the start key back', async () => {
    const before = (await call('POST', '/api/auth/login', { body: fixtureCredentials.alice })).body;
    const hubClient = await local.hub('alice');
    await call('POST', '/__test__/restart');
    expect((await call('GET', '/api/servers', { token: before.accessToken })).status).toBe(401);
    expect((await call('POST', '/api/auth/refresh', { body: { token: before.refreshToken } })).status).toBe(401);
    expect(local.service.hub.connectionList().map((connection) => connection.connectionId)).not.toContain(hubClient.connectionId);
    const after = (await call('POST', '/api/auth/login', { body: fixtureCredentials.alice })).body;
    expect((await call('GET', '/api/servers', { token: after.accessToken })).body.length).toBeGreaterThan(0);

    await call('POST', '/__test__/reset');
    expect((await call('GET', '/api/servers', { token: before.accessToken })).status).toBe(200);
  });
});

describe('clock', () => {
  it('offset and advance move the time that tokens are checked against', async () => {
    const access = await token();
    await call('POST', '/__test__/clock', { body: { offsetSeconds: 10 * 60 } });
    expect((await call('GET', '/api/servers', { token: access })).status).toBe(200);
    const { body } = await call('POST', '/__test__/clock', { body: { advanceSeconds: 5 * 60 } });
    expect(body.offsetSeconds).toBe(15 * 60);
    expect((await call('GET', '/api/servers', { token: access })).status).toBe(401);
  });
});

describe('fail-next', () => {
  it('answers the given status and body for as many matching requests as asked, then lets them through', async () => {
    const access = await token();
    await call('POST', '/__test__/fail-next', {
      body: { method: 'GET', path: '/api/servers/{serverId}', status: 503, body: { code: 'maintenance' }, count: 2 },
    });
    const servers = (await call('GET', '/api/servers', { token: access })).body;
    const one = `/api/servers/${servers[0].id}`;
    expect((await call('GET', one, { token: access })).body).toEqual({ code: 'maintenance' });
    expect((await call('GET', one, { token: access })).status).toBe(503);
    expect((await call('GET', one, { token: access })).status).toBe(200);
  });

  it('only applies to the method it names', async () => {
    await call('POST', '/__test__/fail-next', { body: { method: 'GET', path: '/api/auth/login', status: 500 } });
    expect((await call('POST', '/api/auth/login', { body: fixtureCredentials.alice })).status).toBe(200);
    expect((await call('GET', '/__test__/fail-next')).body.rules).toHaveLength(1);
  });

  it('drops the connection without an answer', async () => {
    await call('POST', '/__test__/fail-next', { body: { path: '/api/auth/refresh', drop: true } });
    await expect(call('POST', '/api/auth/refresh', { body: { token: 'x' } })).rejects.toThrow();
    const [logged] = (await call('GET', '/__test__/requests?path=/api/auth/refresh')).body.requests;
    expect(logged).toMatchObject({ injected: true, status: null });
  });

  it('with only a delay still handles the request', async () => {
    await call('POST', '/__test__/fail-next', { body: { path: '/api/legal/catalog', delayMs: 20 } });
    const answer = await call('GET', '/api/legal/catalog');
    expect(answer.status).toBe(200);
    expect(answer.body.documents.length).toBeGreaterThan(0);
  });

  it.each([
    [{ status: 500 }],
    [{ path: 'api/no-slash', status: 500 }],
    [{ path: '/api/servers' }],
  ])('refuses the rule %j', async (rule) => {
    expect((await call('POST', '/__test__/fail-next', { body: rule })).status).toBe(400);
  });

  it('can be cleared', async () => {
    await call('POST', '/__test__/fail-next', { body: { path: '/api/legal/catalog', status: 500 } });
    await call('DELETE', '/__test__/fail-next');
    expect((await call('GET', '/api/legal/catalog')).status).toBe(200);
  });
});

describe('request log', () => {
  it('keeps answering after a deeply nested body, which it keeps as bounded text', async () => {
    const deep = '['.repeat(100_000) + ']'.repeat(100_000);
    await call('DELETE', '/__test__/requests');
    await fetch(`${local.service.origin}/api/auth/login`, { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: deep });
    await call('POST', '/api/auth/login', { body: fixtureCredentials.alice });
    const answer = await call('GET', '/__test__/requests?path=/api/auth/login');
    expect(answer.status).toBe(200);
    const [nested, plain] = answer.body.requests;
    expect([typeof nested.body, nested.body.length, nested.bodyText.length]).toEqual(['string', 64 * 1024, 64 * 1024]);
    expect(plain.body).toEqual(fixtureCredentials.alice);
  });


  it('records method, raw path, query, body, bearer, origin, matched route and status', async () => {
    const access = await token();
    await call('DELETE', '/__test__/requests');
    await call('GET', '/api/servers/abc%2Fdef/members/directory?limit=120&cursor=c1', {
      token: access,
      headers: { Origin: 'quorvel-app://localhost' },
    });
    await call('PUT', '/api/channels/c1/messages/m1/reactions/me', { token: access, body: { unicodeEmoji: '👍' } });
    const { requests } = (await call('GET', '/__test__/requests')).body;
    expect(requests).toMatchObject([
      {
        method: 'GET',
        path: '/api/servers/abc%2Fdef/members/directory',
        query: { limit: '120', cursor: 'c1' },
        authorization: `Bearer ${access}`,
        origin: 'quorvel-app://localhost',
        route: '/api/servers/{serverId}/members/directory',
        params: { serverId: 'abc/def' },
        status: 404,
      },
      { method: 'PUT', body: { unicodeEmoji: '👍' }, route: '/api/channels/{channelId}/messages/{messageId}/reactions/me' },
    ]);
    expect(requests[0].seq).toBeLessThan(requests[1].seq);
  });

  it('filters by method and path, and leaves control requests out', async () => {
    await call('GET', '/api/legal/catalog');
    await call('POST', '/api/auth/login', { body: fixtureCredentials.bob });
    const logins = (await call('GET', '/__test__/requests?method=POST&path=/api/auth/login')).body.requests;
    expect(logins).toHaveLength(1);
    const all = (await call('GET', '/__test__/requests')).body.requests;
    expect(all.some((entry: { path: string }) => entry.path.startsWith('/__test__'))).toBe(false);
  });
});

describe('routing', () => {
  it.each([
    ['a user route without a token', 'DELETE', '/api/conversations/x/messages/y/reactions', false, 401],
    ['an unknown path', 'GET', '/api/nowhere', true, 404],
    ['a known path with another method', 'PUT', '/api/servers', true, 405],
  ])('answers %s', async (_name, method, path, withToken, status) => {
    const answer = await call(method, path, { token: withToken ? await token() : undefined });
    expect(answer.status).toBe(status);
  });

  it('has a handler for every route of the table, so none answers 501 any more', () => {
    expect(routeTable.map((route) => `${route.method} ${route.path}`).filter((key) => !(key in handlers))).toEqual([]);
  });

  it('prefers literal segments over parameters', async () => {
    await call('POST', '/api/conversations/direct/members', { token: await token() });
    const [logged] = (await call('GET', '/__test__/requests?method=POST')).body.requests.slice(-1);
    expect(logged.route).toBe('/api/conversations/direct/{userId}');
  });

  it('refuses a body that is not JSON', async () => {
    const raw = await fetch(`${local.service.origin}/api/auth/login`, { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: '{nope' });
    expect(raw.status).toBe(400);
    expect(((await raw.json()) as { code: string }).code).toBe('request.invalid_json');
  });

  it('has one route per method and path shape, and a table entry for every handler', () => {
    const shapes = routeTable.map((route) => `${route.method} ${pathShape(route.path)}`);
    expect(new Set(shapes).size).toBe(shapes.length);
    const keys = new Set(routeTable.map((route) => `${route.method} ${route.path}`));
    expect(Object.keys(handlers).filter((key) => !keys.has(key))).toEqual([]);
  });
});

describe('CORS', () => {
  it.each(['quorvel-app://localhost', 'http://quorvel.localhost', 'http://localhost:5173', 'http://127.0.0.1:4173'])(
    'echoes the allowed origin %s with credentials, also on preflight',
    async (origin) => {
      const preflight = await fetch(`${local.service.origin}/api/servers`, {
        method: 'OPTIONS',
        headers: { Origin: origin, 'Access-Control-Request-Method': 'GET', 'Access-Control-Request-Headers': 'authorization' },
      });
      expect(preflight.status).toBe(204);
      expect(preflight.headers.get('access-control-allow-origin')).toBe(origin);
      expect(preflight.headers.get('access-control-allow-credentials')).toBe('true');
      expect(preflight.headers.get('access-control-allow-headers')).toMatch(/Authorization/);
      expect(preflight.headers.get('access-control-allow-methods')).toMatch(/PATCH/);

      const actual = await call('GET', '/api/legal/catalog', { headers: { Origin: origin } });
      expect(actual.headers.get('access-control-allow-origin')).toBe(origin);
    },
  );

  it.each(['https://evil.example', 'quorvel://localhost', 'http://localhost.evil.example'])('gives %s no CORS grant', async (origin) => {
    const answer = await call('GET', '/api/legal/catalog', { headers: { Origin: origin } });
    expect(answer.headers.get('access-control-allow-origin')).toBeNull();
  });

  it('allows extra origins from the settings', async () => {
    const other = await startLocalService({ extraAllowedOrigins: ['https://staging.quorvel.test'] });
    const answer = await jsonClient(other)('GET', '/api/legal/catalog', { headers: { Origin: 'https://staging.quorvel.test' } });
    await other.stop();
    expect(answer.headers.get('access-control-allow-origin')).toBe('https://staging.quorvel.test');
  });
});

describe('settings', () => {
  it('can switch the control API off', async () => {
    const other = await startLocalService({ controlApi: false });
    const answer = await jsonClient(other)('POST', '/__test__/reset');
    await other.stop();
    expect(answer.status).toBe(404);
  });
});
