import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { fixtureCredentials } from '../fixtures.js';
import { startLocalService } from '../server.js';
import type { RunningService } from '../server.js';
import { socialFixtureIds } from '../socialFixtures.js';
import { jsonClient } from '../testing.js';

let service: RunningService;
let call: ReturnType<typeof jsonClient>;
let token: string;
const { general } = socialFixtureIds.channels;

beforeAll(async () => {
  service = await startLocalService();
  call = jsonClient(service);
});
afterAll(() => service.stop());
beforeEach(async () => {
  await call('POST', '/__test__/reset');
  token = (await call('POST', '/api/auth/login', { body: fixtureCredentials.alice })).body.accessToken;
});

describe('link previews', () => {
  it('describes a web link from its address alone and refuses anything else', async () => {
    const answer = await call('POST', '/api/link-previews/resolve', { token, body: { url: 'https://example.test/docs/start/' } });
    expect(answer.body).toEqual({ url: 'https://example.test/docs/start/', siteName: 'example.test', title: 'example.test/docs/start', description: null, imageUrl: null });
    for (const url of ['javascript:alert(1)', 'file:///etc/passwd', 'not a url', 42]) {
      expect((await call('POST', '/api/link-previews/resolve', { token, body: { url } })).status).toBe(400);
    }
  });

  it('keeps a sent preview only when it describes a link of the message, and drops it on request', async () => {
    const send = (body: object) => call('POST', `/api/channels/${general}/messages`, { token, body: { replyToMessageId: null, attachments: [], ...body } });
    const preview = { url: 'https://example.test/a', siteName: 'Example', title: 'A', description: 'About A', imageUrl: 'javascript:alert(1)' };

    const kept = await send({ content: 'see https://example.test/a', linkPreview: preview });
    expect(kept.body.linkPreview).toEqual({ ...preview, imageUrl: null });
    expect((await send({ content: 'no link here', linkPreview: preview })).body.linkPreview).toBeNull();
    expect((await send({ content: 'see https://example.test/a', linkPreview: preview, suppressLinkPreview: true })).body.linkPreview).toBeNull();

    const edited = await call('PATCH', `/api/channels/${general}/messages/${kept.body.id}`, { token, body: { content: 'see https://example.test/a', suppressLinkPreview: true } });
    expect(edited.body.linkPreview).toBeNull();

    // A conversation's messages follow the same rules.
    const inConversation = (body: object) => call('POST', `/api/conversations/${socialFixtureIds.conversations.aliceBob}/messages`, { token, body });
    expect((await inConversation({ content: 'see https://example.test/a', linkPreview: preview })).body.linkPreview).toEqual({ ...preview, imageUrl: null });
    expect((await inConversation({ content: 'no link here', linkPreview: preview })).body.linkPreview).toBeNull();
    expect((await inConversation({ content: 'see https://example.test/a', linkPreview: preview, suppressLinkPreview: true })).body.linkPreview).toBeNull();
  });
});
