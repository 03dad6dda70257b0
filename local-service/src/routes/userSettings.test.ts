import { request } from 'node:http';
import { describe, expect, it } from 'vitest';
import { fixtureIds } from '../fixtures.js';
import { postUploadForm, useLocalService } from '../testing.js';

// The user settings' routes: the avatar through the bucket, and the own
// mention preference of a server.

const local = useLocalService();
const { call, as } = local;

/** A JSON request naming its own Host header (fetch always sends the real one). */
function callWithHost(host: string, method: string, path: string, options: { token?: string; body?: unknown }): Promise<any> {
  const text = JSON.stringify(options.body ?? {});
  const { port } = local.service;
  return new Promise((resolve, reject) => {
    const req = request({ host: '127.0.0.1', port, method, path, headers: { Host: host, 'Content-Type': 'application/json', Authorization: `Bearer ${options.token}` } }, (res) => {
      let answer = '';
      res.on('data', (chunk: Buffer) => (answer += chunk.toString()));
      res.on('end', () => resolve(JSON.parse(answer)));
    });
    req.on('error', reject);
    req.end(text);
  });
}
const png = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 1, 2, 3, 4]);
const { alice } = fixtureIds.users;
const { lounge } = fixtureIds.servers;

const avatarFile = { fileName: 'me.png', contentType: 'image/png', size: png.length };
const upload = (uploadUrl: string, fields: Record<string, string>) => postUploadForm(uploadUrl, fields, { bytes: png, type: 'image/png', name: 'me.png' });

describe('avatar', () => {
  it('becomes the uploaded object, is served back, and is removed again', async () => {
    const session = await call('POST', '/api/users/me/avatar/upload-session', as('alice', avatarFile));
    expect(session.status).toBe(200);
    expect((await upload(session.body.uploadUrl, session.body.fields)).status).toBe(204);

    const completed = await call('POST', '/api/users/me/avatar/complete', as('alice', { objectKey: session.body.objectKey }));
    expect(completed.status).toBe(200);
    expect(completed.body).toMatchObject({ id: alice, avatarUrl: session.body.publicUrl });
    const served = await fetch(completed.body.avatarUrl);
    expect(Buffer.from(await served.arrayBuffer())).toEqual(png);

    const removed = await call('DELETE', '/api/users/me/avatar', as('alice'));
    expect(removed.body).toMatchObject({ id: alice, avatarUrl: null });
  });

  it('is stored at the service\u2019s own address whatever Host the request names', async () => {
    const { token } = as('alice');
    const session = await callWithHost('evil.invalid', 'POST', '/api/users/me/avatar/upload-session', { token, body: avatarFile });
    const own = local.service.origin;
    expect([session.uploadUrl, session.publicUrl]).toEqual([`${own}/storage/attachments`, expect.stringMatching(`^${own}/storage/attachments/avatars/`)]);
    expect((await upload(session.uploadUrl, session.fields)).status).toBe(204);
    const completed = await callWithHost('evil.invalid', 'POST', '/api/users/me/avatar/complete', { token, body: { objectKey: session.objectKey } });
    expect(completed.avatarUrl).toBe(session.publicUrl);
  });

  it('refuses what is no avatar of the caller: a file type, a key never uploaded, someone else\u2019s upload', async () => {
    const wrongType = await call('POST', '/api/users/me/avatar/upload-session', as('alice', { ...avatarFile, contentType: 'image/gif' }));
    expect(wrongType.body.code).toBe('users.avatar_type_invalid');
    const tooLarge = await call('POST', '/api/users/me/avatar/upload-session', as('alice', { ...avatarFile, size: 9 * 1024 * 1024 }));
    expect(tooLarge.body.code).toBe('users.avatar_too_large');

    const session = await call('POST', '/api/users/me/avatar/upload-session', as('alice', avatarFile));
    const notUploaded = await call('POST', '/api/users/me/avatar/complete', as('alice', { objectKey: session.body.objectKey }));
    expect(notUploaded.body.code).toBe('users.avatar_not_uploaded');

    await upload(session.body.uploadUrl, session.body.fields);
    const stolen = await call('POST', '/api/users/me/avatar/complete', as('bob', { objectKey: session.body.objectKey }));
    expect(stolen.status).toBe(400);
    expect((await call('GET', '/api/auth/me', as('bob'))).body.avatarUrl ?? null).toBeNull();
  });
});

describe('mention preference', () => {
  it('stores the value asked and answers with the member record', async () => {
    const answer = await call('PUT', `/api/servers/${lounge}/membership/mentions`, as('alice', { mentionsEnabled: false }));
    expect(answer.body).toMatchObject({ userId: alice, mentionsEnabled: false });
    const members = (await call('GET', `/api/servers/${lounge}/members`, as('alice'))).body as Array<{ userId: string; mentionsEnabled: boolean }>;
    expect(members.find((member) => member.userId === alice)?.mentionsEnabled).toBe(false);
  });

  it('refuses a value that is no boolean and a server the caller is not in', async () => {
    expect((await call('PUT', `/api/servers/${lounge}/membership/mentions`, as('alice', { mentionsEnabled: 'no' }))).status).toBe(400);
    expect((await call('PUT', '/api/servers/nowhere/membership/mentions', as('alice', { mentionsEnabled: true }))).status).toBe(404);
  });

  it('can be made to answer another value than asked, for the client\u2019s answer-wins path', async () => {
    await call('POST', '/__test__/fail-next', {
      body: { method: 'PUT', path: '/api/servers/{serverId}/membership/mentions', status: 200, body: { userId: alice, mentionsEnabled: true } },
    });
    const answer = await call('PUT', `/api/servers/${lounge}/membership/mentions`, as('alice', { mentionsEnabled: false }));
    expect(answer.body).toMatchObject({ userId: alice, mentionsEnabled: true });
  });
});
