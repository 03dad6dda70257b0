import { describe, expect, it } from 'vitest';
import { fixtureCredentials, fixtureIds } from './fixtures.js';
import { startLocalService } from './server.js';
import { jsonClient, useLocalService, type Who } from './testing.js';

const local = useLocalService({ start: { signingSecret: 'test-secret' }, signIn: [] });
const { call } = local;

async function signIn(who: Who = 'alice') {
  const answer = await call('POST', '/api/auth/login', { body: fixtureCredentials[who] });
  expect(answer.status).toBe(200);
  return answer.body as { accessToken: string; refreshToken: string; user: { id: string } };
}

function payloadOf(token: string): { sub: string; exp: number; iat: number } {
  return JSON.parse(Buffer.from(token.split('.')[1]!, 'base64url').toString('utf8'));
}

describe('access tokens', () => {
  it('carry the user and an expiry one lifetime after issue', async () => {
    local.service.control.setTokenLifetimes({ accessTokenTtlSeconds: 120 });
    const { accessToken, user } = await signIn();
    const payload = payloadOf(accessToken);
    expect(payload.sub).toBe(user.id);
    expect(payload.exp - payload.iat).toBe(120);
  });

  it('are refused once the service clock passes their expiry', async () => {
    local.service.control.setTokenLifetimes({ accessTokenTtlSeconds: 60 });
    const { accessToken } = await signIn();
    expect((await call('GET', '/api/servers', { token: accessToken })).status).toBe(200);

    local.service.control.advanceClock(61);
    const expired = await call('GET', '/api/servers', { token: accessToken });
    expect(expired.status).toBe(401);
    expect(expired.body.code).toBe('auth.authentication_required');
  });

  it.each(['no header', 'a tampered payload', 'a token signed with another key', 'garbage'])('are refused with %s', async (kind) => {
    const { accessToken } = await signIn();
    const [head, , signature] = accessToken.split('.');
    const forged = Buffer.from(JSON.stringify({ ...payloadOf(accessToken), sub: fixtureIds.users.bob })).toString('base64url');
    let token: string | undefined;
    if (kind === 'a tampered payload') token = `${head}.${forged}.${signature}`;
    if (kind === 'garbage') token = 'abc.def';
    if (kind === 'a token signed with another key') {
      const other = await startLocalService({ signingSecret: 'another-secret' });
      token = (await jsonClient(other)('POST', '/api/auth/login', { body: fixtureCredentials.alice })).body.accessToken;
      await other.stop();
    }
    expect((await call('GET', '/api/servers', { token })).status).toBe(401);
  });
});

describe('refresh tokens', () => {
  it('rotate: each refresh hands out a new pair that works', async () => {
    const first = await signIn();
    const renewed = await call('POST', '/api/auth/refresh', { body: { token: first.refreshToken } });
    expect(renewed.status).toBe(200);
    expect(renewed.body.refreshToken).not.toBe(first.refreshToken);
    expect(renewed.body.user.id).toBe(first.user.id);
    expect((await call('GET', '/api/servers', { token: renewed.body.accessToken })).status).toBe(200);
    expect((await call('POST', '/api/auth/refresh', { body: { token: renewed.body.refreshToken } })).status).toBe(200);
  });

  it('are refused when used twice, and the reuse revokes the tokens rotated from them', async () => {
    const first = await signIn();
    const renewed = await call('POST', '/api/auth/refresh', { body: { token: first.refreshToken } });

    const reuse = await call('POST', '/api/auth/refresh', { body: { token: first.refreshToken } });
    expect(reuse.status).toBe(401);
    expect(reuse.body.code).toBe('auth.refresh_token_invalid');

    const descendant = await call('POST', '/api/auth/refresh', { body: { token: renewed.body.refreshToken } });
    expect(descendant.status).toBe(401);
  });

  it('of another sign-in stay valid after a reuse', async () => {
    const stolen = await signIn();
    const other = await signIn();
    await call('POST', '/api/auth/refresh', { body: { token: stolen.refreshToken } });
    await call('POST', '/api/auth/refresh', { body: { token: stolen.refreshToken } });
    expect((await call('POST', '/api/auth/refresh', { body: { token: other.refreshToken } })).status).toBe(200);
  });

  it('expire with their own lifetime', async () => {
    local.service.control.setTokenLifetimes({ refreshTokenTtlSeconds: 3600 });
    const { refreshToken } = await signIn();
    local.service.control.advanceClock(3601);
    expect((await call('POST', '/api/auth/refresh', { body: { token: refreshToken } })).status).toBe(401);
  });

  it.each([
    [{}, 400, 'auth.credential_required'],
    [{ token: 'never-issued' }, 401, 'auth.refresh_token_invalid'],
  ])('refuse %j with %i', async (body, status, code) => {
    const answer = await call('POST', '/api/auth/refresh', { body });
    expect(answer.status).toBe(status);
    expect(answer.body.code).toBe(code);
  });
});

describe('handoff codes', () => {
  it('sign in once, then are spent', async () => {
    const code = local.service.control.createHandoffCode(fixtureIds.users.bob);
    const first = await call('POST', '/api/auth/handoff/exchange', { body: { code } });
    expect(first.status).toBe(200);
    expect(first.body.user.username).toBe('bob');
    const again = await call('POST', '/api/auth/handoff/exchange', { body: { code } });
    expect(again.status).toBe(400);
    expect(again.body.code).toBe('auth.handoff_code_invalid');
  });

  it('expire', async () => {
    const code = local.service.control.createHandoffCode(fixtureIds.users.bob);
    local.service.control.advanceClock(5 * 60 + 1);
    expect((await call('POST', '/api/auth/handoff/exchange', { body: { code } })).body.code).toBe('auth.handoff_code_invalid');
  });

  it('are required', async () => {
    expect((await call('POST', '/api/auth/handoff/exchange', { body: {} })).body.code).toBe('auth.handoff_code_required');
  });
});

describe('platform-wide ban', () => {
  it.each([
    ['tr', 'Hesabın platform genelinde kısıtlanmış.'],
    ['en', 'This account is restricted platform-wide.'],
    ['code-only', 'Access denied.'],
  ] as const)('answers 403 auth.platform_banned worded %s to every signed-in request, refresh and sign-in', async (wording, message) => {
    const { accessToken, refreshToken } = await signIn('carol');
    local.service.control.banUser(fixtureIds.users.carol, wording);
    for (const answer of [
      await call('GET', '/api/servers', { token: accessToken }),
      await call('POST', '/api/auth/refresh', { body: { token: refreshToken } }),
      await call('POST', '/api/auth/login', { body: fixtureCredentials.carol }),
    ]) {
      expect(answer.status).toBe(403);
      expect(answer.body).toEqual({ code: 'auth.platform_banned', message });
    }
    local.service.control.unbanUser(fixtureIds.users.carol);
    expect((await call('GET', '/api/servers', { token: accessToken })).status).toBe(200);
  });
});
