import { describe, expect, it } from 'vitest';
import { socialFixtureIds } from '../socialFixtures.js';
import { useLocalService } from '../testing.js';

const { call, as } = useLocalService();
const { general } = socialFixtureIds.channels;

describe('link previews', () => {
  it('describes a web link from its address alone and refuses anything else', async () => {
    const answer = await call('POST', '/api/link-previews/resolve', as('alice', { url: 'https://example.test/docs/start/' }));
    expect(answer.body).toEqual({ url: 'https://example.test/docs/start/', siteName: 'example.test', title: 'example.test/docs/start', description: null, imageUrl: null });
    for (const url of ['javascript:alert(1)', 'file:///etc/passwd', 'not a url', 42]) {
      expect((await call('POST', '/api/link-previews/resolve', as('alice', { url }))).status).toBe(400);
    }
  });

  it('keeps a sent preview only when it describes a link of the message, and drops it on request', async () => {
    const send = (body: object) => call('POST', `/api/channels/${general}/messages`, as('alice', { replyToMessageId: null, attachments: [], ...body }));
    const preview = { url: 'https://example.test/a', siteName: 'Example', title: 'A', description: 'About A', imageUrl: 'javascript:alert(1)' };

    const kept = await send({ content: 'see https://example.test/a', linkPreview: preview });
    expect(kept.body.linkPreview).toEqual({ ...preview, imageUrl: null });
    expect((await send({ content: 'no link here', linkPreview: preview })).body.linkPreview).toBeNull();
    expect((await send({ content: 'see https://example.test/a', linkPreview: preview, suppressLinkPreview: true })).body.linkPreview).toBeNull();

    const edited = await call('PATCH', `/api/channels/${general}/messages/${kept.body.id}`, as('alice', { content: 'see https://example.test/a', suppressLinkPreview: true }));
    expect(edited.body.linkPreview).toBeNull();

    // A conversation's messages follow the same rules.
    const inConversation = (body: object) => call('POST', `/api/conversations/${socialFixtureIds.conversations.aliceBob}/messages`, as('alice', body));
    expect((await inConversation({ content: 'see https://example.test/a', linkPreview: preview })).body.linkPreview).toEqual({ ...preview, imageUrl: null });
    expect((await inConversation({ content: 'no link here', linkPreview: preview })).body.linkPreview).toBeNull();
    expect((await inConversation({ content: 'see https://example.test/a', linkPreview: preview, suppressLinkPreview: true })).body.linkPreview).toBeNull();
  });
});
