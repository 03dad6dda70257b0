import { describe, expect, it } from 'vitest';
import { fixtureCredentials } from './fixtures.js';
import { useLocalService } from './testing.js';

const { call } = useLocalService({ signIn: [] });

async function currentAgreements() {
  const { body } = await call('GET', '/api/legal/catalog');
  return (body.documents as Array<{ slug: string; version: string; requiredForRegistration: boolean }>)
    .filter((doc) => doc.requiredForRegistration)
    .map(({ slug, version }) => ({ slug, version }));
}

describe('legal catalogue', () => {
  it('is public and lists required and optional documents with their texts', async () => {
    const { status, body } = await call('GET', '/api/legal/catalog');
    expect(status).toBe(200);
    const required = body.documents.filter((doc: { requiredForRegistration: boolean }) => doc.requiredForRegistration);
    expect(required.length).toBeGreaterThanOrEqual(2);
    expect(body.documents.length).toBeGreaterThan(required.length);
    for (const doc of body.documents) {
      expect(Object.keys(doc).sort()).toEqual(
        ['eyebrow', 'requiredForRegistration', 'sections', 'slug', 'summary', 'title', 'updatedAt', 'version'],
      );
    }
  });
});

describe('registration', () => {
  const valid = { username: 'new.user', email: 'new@quorvel.test', password: 'long-enough' };

  it('creates the account and signs it in', async () => {
    const answer = await call('POST', '/api/auth/register', {
      body: { ...valid, displayName: 'New User', acceptedLegalDocuments: await currentAgreements() },
    });
    expect(answer.status).toBe(200);
    expect(answer.body.user).toMatchObject({ username: 'new.user', displayName: 'New User', email: 'new@quorvel.test', status: 'offline' });
    expect((await call('GET', '/api/servers', { token: answer.body.accessToken })).body).toEqual([]);
    expect((await call('POST', '/api/auth/login', { body: { identifier: 'NEW@quorvel.test', password: 'long-enough' } })).status).toBe(200);
  });

  it('uses the username when no display name is given', async () => {
    const answer = await call('POST', '/api/auth/register', { body: { ...valid, acceptedLegalDocuments: await currentAgreements() } });
    expect(answer.body.user.displayName).toBe('new.user');
  });

  it.each([
    ['a username with a double dot', { username: 'sky..blue' }, 400, 'auth.username_invalid'],
    ['a username ending in a dash', { username: 'sky-' }, 400, 'auth.username_invalid'],
    ['a two-letter username', { username: 'ab' }, 400, 'auth.username_invalid'],
    ['a 33-letter username', { username: 'a'.repeat(33) }, 400, 'auth.username_invalid'],
    ['an e-mail without a domain', { email: 'new@' }, 400, 'auth.email_invalid'],
    ['a seven-character password', { password: '1234567' }, 400, 'auth.credential_required'],
    ['a taken username', { username: 'alice' }, 409, 'auth.username_taken'],
    ['a taken e-mail in other case', { email: 'Alice@Quorvel.test' }, 409, 'auth.email_taken'],
  ])('refuses %s', async (_name, change, status, code) => {
    const answer = await call('POST', '/api/auth/register', {
      body: { ...valid, ...change, acceptedLegalDocuments: await currentAgreements() },
    });
    expect(answer.status).toBe(status);
    expect(answer.body.code).toBe(code);
  });

  it.each([
    ['none', () => []],
    ['only the first', (docs: Array<{ slug: string; version: string }>) => docs.slice(0, 1)],
    ['an outdated version', (docs: Array<{ slug: string; version: string }>) => docs.map((doc, i) => (i === 0 ? { ...doc, version: 'old' } : doc))],
  ])('refuses registration with %s of the required agreements accepted', async (_name, pick) => {
    const answer = await call('POST', '/api/auth/register', {
      body: { ...valid, acceptedLegalDocuments: pick(await currentAgreements()) },
    });
    expect(answer.status).toBe(400);
    expect(answer.body.code).toBe('auth.legal_documents_required');
  });
});

describe('sign-in', () => {
  it.each([
    ['the username', { identifier: 'bob', password: fixtureCredentials.bob.password }],
    ['the e-mail in any case', { identifier: 'BOB@quorvel.test', password: fixtureCredentials.bob.password }],
  ])('accepts %s', async (_name, body) => {
    const answer = await call('POST', '/api/auth/login', { body });
    expect(answer.status).toBe(200);
    expect(answer.body.user.username).toBe('bob');
    expect(typeof answer.body.accessToken).toBe('string');
    expect(typeof answer.body.refreshToken).toBe('string');
  });

  // 400, not 401: the client reads a 401 as an expired session.
  it.each([
    ['a wrong password', { identifier: 'bob', password: 'wrong-password' }],
    ['an unknown user', { identifier: 'nobody', password: 'whatever-1' }],
  ])('refuses %s with 400 auth.invalid_credentials', async (_name, body) => {
    const answer = await call('POST', '/api/auth/login', { body });
    expect(answer.status).toBe(400);
    expect(answer.body.code).toBe('auth.invalid_credentials');
  });

  it('asks for missing credentials', async () => {
    const answer = await call('POST', '/api/auth/login', { body: { identifier: 'bob' } });
    expect(answer.status).toBe(400);
    expect(answer.body.code).toBe('auth.credential_required');
  });
});

describe('signed-in reads', () => {
  it('list only the servers the user belongs to, with the permissions they hold', async () => {
    const { body: session } = await call('POST', '/api/auth/login', { body: fixtureCredentials.carol });
    const servers = (await call('GET', '/api/servers', { token: session.accessToken })).body;
    expect(servers.map((server: { name: string }) => server.name)).toEqual(['Quorvel Lounge']);
    expect(servers[0].currentUserPermissions).toContain('SendMessages');
    expect(servers[0].currentUserPermissions).not.toContain('KickMembers');
  });

  it('hide servers the user is not in', async () => {
    const { body: session } = await call('POST', '/api/auth/login', { body: fixtureCredentials.dave });
    const { body: alice } = await call('POST', '/api/auth/login', { body: fixtureCredentials.alice });
    const [server] = (await call('GET', '/api/servers', { token: alice.accessToken })).body;
    const answer = await call('GET', `/api/servers/${server.id}/channels`, { token: session.accessToken });
    expect(answer.status).toBe(404);
    expect(answer.body.code).toBe('moderation.server_not_found');
  });

  it('update the own profile and leave it unchanged when a field is bad', async () => {
    const { body: session } = await call('POST', '/api/auth/login', { body: fixtureCredentials.bob });
    const updated = await call('PATCH', '/api/users/me', { token: session.accessToken, body: { displayName: '  Robert ', status: 'dnd' } });
    expect(updated.body).toMatchObject({ displayName: 'Robert', status: 'dnd' });
    const refused = await call('PATCH', '/api/users/me', { token: session.accessToken, body: { displayName: 'Bobby', status: 'busy' } });
    expect(refused.status).toBe(400);
    const again = await call('POST', '/api/auth/login', { body: fixtureCredentials.bob });
    expect(again.body.user.displayName).toBe('Robert');
  });
});
