import { describe, expect, it } from 'vitest';
import { fixtureIds } from '../fixtures.js';
import { socialFixtureIds } from '../socialFixtures.js';
import { postUploadForm, useLocalService, type Who } from '../testing.js';

// Attachments go the way they go against real object storage: an upload
// session, a presigned POST form the bucket checks, then a message naming the key.

const local = useLocalService();
const { call, as, hub } = local;
const { general, random } = socialFixtureIds.channels;
const png = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 1, 2, 3, 4]);

async function session(who: Who = 'alice', file = { fileName: 'cat.png', contentType: 'image/png', size: png.length }, channelId = general) {
  return call('POST', `/api/channels/${channelId}/messages/attachments/upload-session`, as(who, file));
}

const postForm = (uploadUrl: string, fields: Record<string, string>, bytes: Buffer) => postUploadForm(uploadUrl, fields, { bytes, type: 'image/png', name: 'cat.png' });

describe('attachment storage', () => {
  it('stores a file through its session, serves it back, and a message carries it to the channel live', async () => {
    const bob = await hub('bob');
    expect((await bob.invoke('JoinChannel', general)).error).toBeUndefined();

    const answer = await session();
    expect(answer.status).toBe(200);
    const { uploadUrl, fields, objectKey, publicUrl } = answer.body;
    expect(uploadUrl).toBe(`${local.service.origin}/storage/attachments`);
    expect(Object.keys(fields)).toEqual(['key', 'Content-Type', 'x-amz-algorithm', 'x-amz-credential', 'x-amz-date', 'bucket', 'policy', 'x-amz-signature']);
    expect(fields.key).toBe(objectKey);
    const policy = JSON.parse(Buffer.from(fields.policy, 'base64').toString());
    expect(policy.conditions).toContainEqual(['content-length-range', 1, png.length]);

    expect((await postForm(uploadUrl, fields, png)).status).toBe(204);
    const served = await fetch(publicUrl);
    expect(served.headers.get('content-type')).toBe('image/png');
    expect(Buffer.from(await served.arrayBuffer()).equals(png)).toBe(true);

    const sent = await call('POST', `/api/channels/${general}/messages`, as('alice', { content: '', replyToMessageId: null, attachments: [{ objectKey, fileName: 'cat.png' }] }));
    expect(sent.status).toBe(200);
    expect(sent.body.attachments).toEqual([
      { id: expect.any(String), fileName: 'cat.png', url: publicUrl, contentType: 'image/png', sizeBytes: png.length, isImage: true },
    ]);
    await bob.invoke('Ping');
    expect(bob.events('NewMessage')[0]).toEqual(sent.body);

    const access = await call('GET', `/api/channels/${general}/messages/${sent.body.id}/attachments/${sent.body.attachments[0].id}/access-url`, as('bob'));
    expect(access.body.url).toMatch(/\?expires=\d+&signature=[0-9a-f]{64}$/);
    expect((await fetch(access.body.url)).status).toBe(200);
    // A changed first digit, whatever the signature begins with.
    const forged = access.body.url.replace(/signature=(.)/, (_: string, first: string) => `signature=${first === '0' ? '1' : '0'}`);
    expect((await fetch(forged)).status).toBe(403);
    await call('POST', '/__test__/clock', { body: { advanceSeconds: 301 } });
    expect((await fetch(access.body.url)).status).toBe(403);

    // An edit keeps the files; a delete takes them.
    const edited = await call('PATCH', `/api/channels/${general}/messages/${sent.body.id}`, as('alice', { content: 'a cat' }));
    expect(edited.body.attachments).toEqual(sent.body.attachments);
    await call('DELETE', `/api/channels/${general}/messages/${sent.body.id}`, as('alice'));
    await bob.invoke('Ping');
    expect((bob.events('MessageUpdated') as Array<{ attachments: unknown }>).map((event) => event.attachments)).toEqual([sent.body.attachments]);
    expect(bob.events('MessageDeleted')).toEqual([{ channelId: general, messageId: sent.body.id }]);
    const gone = await call('GET', `/api/channels/${general}/messages/${sent.body.id}/attachments/${sent.body.attachments[0].id}/access-url`, as('bob'));
    expect(gone.status).toBe(404);
  });

  it('serves every stored file as a download under its cleaned name, never as a page', async () => {
    const html = Buffer.from('<script>document.title = "ran"</script>');
    const answer = await session('alice', { fileName: 'pa\u202Ege "1".html', contentType: 'text/html', size: html.length });
    const { uploadUrl, fields, publicUrl } = answer.body;
    expect((await postUploadForm(uploadUrl, fields, { bytes: html, type: 'text/html', name: 'page.html' })).status).toBe(204);
    const served = await fetch(publicUrl);
    expect(Object.fromEntries(['content-type', 'content-disposition', 'x-content-type-options', 'content-security-policy'].map((name) => [name, served.headers.get(name)]))).toEqual({
      'content-type': 'text/html',
      'content-disposition': `attachment; filename="page _1_.html"; filename*=UTF-8''page%20_1_.html`,
      'x-content-type-options': 'nosniff',
      'content-security-policy': "default-src 'none'; sandbox",
    });
  });

  it('refuses forms that break their policy', async () => {
    const { uploadUrl, fields } = (await session()).body;
    const cases: Array<[string, Record<string, string>, Buffer, number]> = [
      ['a forged signature', { ...fields, 'x-amz-signature': '0'.repeat(64) }, png, 403],
      ['another key', { ...fields, key: `${fields.key}x` }, png, 403],
      ['another content type', { ...fields, 'Content-Type': 'text/html' }, png, 403],
      ['a larger file than the session allows', fields, Buffer.concat([png, Buffer.from([0])]), 413],
      ['an empty file', fields, Buffer.alloc(0), 400],
    ];
    for (const [, form, bytes, status] of cases) expect((await postForm(uploadUrl, form, bytes)).status).toBe(status);
    const unsigned = { ...fields };
    delete (unsigned as Record<string, string | undefined>).policy;
    expect((await postForm(uploadUrl, unsigned, png)).status).toBe(403);
    await call('POST', '/__test__/clock', { body: { advanceSeconds: 16 * 60 } });
    expect((await postForm(uploadUrl, fields, png)).status).toBe(403);
    expect((await fetch(`${local.service.origin}/storage/attachments/${fields.key}`)).status).toBe(404);
  });

  it('refuses bad upload requests with their codes', async () => {
    const cases: Array<[unknown, number, string]> = [
      [{ fileName: '  ', contentType: 'image/png', size: 3 }, 400, 'attachments.request_invalid'],
      [{ fileName: 'a.png', contentType: 'image/png', size: 0 }, 400, 'attachments.request_invalid'],
      [{ fileName: 'a.png', contentType: 'image/png', size: 26_214_401 }, 400, 'attachments.file_too_large'],
      [{ fileName: 'a.png', contentType: 'image/png\r\nX: y', size: 3 }, 400, 'attachments.request_invalid'],
    ];
    for (const [body, status, code] of cases) {
      const answer = await call('POST', `/api/channels/${general}/messages/attachments/upload-session`, as('alice', body));
      expect([answer.status, answer.body.code]).toEqual([status, code]);
    }
    expect((await session('alice', { fileName: 'a.png', contentType: 'image/png', size: 26_214_400 })).status).toBe(200);
  });

  it('gives no upload session to a member who may not write now: timed out, as a message would be refused', async () => {
    const { lounge } = fixtureIds.servers;
    expect((await session('carol')).status).toBe(200);
    const timeout = await call('PUT', `/api/servers/${lounge}/members/${fixtureIds.users.carol}/timeout`, { ...as('alice'), body: { durationMinutes: 10, reason: null } });
    expect(timeout.status).toBeLessThan(300);
    const answer = await session('carol');
    expect([answer.status, answer.body.code]).toEqual([403, 'messages.send_blocked']);
  });

  it('attaches only objects the sender stored for that channel', async () => {
    const { uploadUrl, fields, objectKey } = (await session('alice')).body;
    await postForm(uploadUrl, fields, png);
    const unsent = (await session('alice')).body.objectKey;
    const attempts: Array<[Who, string, unknown[]]> = [
      ['bob', general, [{ objectKey, fileName: 'cat.png' }]],
      ['alice', random, [{ objectKey, fileName: 'cat.png' }]],
      ['alice', general, [{ objectKey: unsent, fileName: 'cat.png' }]],
      ['alice', general, [{ objectKey, fileName: 'a' }, { objectKey, fileName: 'b' }]],
    ];
    for (const [who, channelId, attachments] of attempts) {
      const answer = await call('POST', `/api/channels/${channelId}/messages`, as(who, { content: 'x', replyToMessageId: null, attachments }));
      expect([answer.status, answer.body.code]).toEqual([400, 'messages.attachment_not_found']);
    }
    const empty = await call('POST', `/api/channels/${general}/messages`, as('alice', { content: '  ', replyToMessageId: null, attachments: [] }));
    expect(empty.status).toBe(400);
  });
});
