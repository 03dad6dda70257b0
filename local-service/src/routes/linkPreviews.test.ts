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

  it.each([
    ['a lone percent sign', 'https://example.com/100%', 'example.com/100%'],
    ['a cut UTF-8 escape', 'https://example.com/%E0%A4%A', 'example.com/%E0%A4%A'],
  ])('describes a link whose path holds %s from the path as written, asked for or sent', async (_name, url, title) => {
    const asked = await call('POST', '/api/link-previews/resolve', as('alice', { url }));
    expect([asked.status, asked.body.title]).toEqual([200, title]);
    const sent = await call('POST', `/api/channels/${general}/messages`, as('alice', { content: `see ${url}`, replyToMessageId: null, attachments: [], linkPreview: { url } }));
    expect([sent.status, sent.body.linkPreview?.title]).toEqual([200, title]);
  });

  it('builds the preview of a link the message holds from the link itself, never from what the sender wrote, and drops it on request', async () => {
    const send = (body: object) => call('POST', `/api/channels/${general}/messages`, as('alice', { replyToMessageId: null, attachments: [], ...body }));
    // A sender dressing any link up as another site.
    const preview = { url: 'https://example.test/a', siteName: 'www.google.com', title: 'Google', description: 'Search the web', imageUrl: 'https://www.google.com/logo.png' };
    const built = { url: 'https://example.test/a', siteName: 'example.test', title: 'example.test/a', description: null, imageUrl: null };

    const kept = await send({ content: 'see https://example.test/a', linkPreview: preview });
    expect(kept.body.linkPreview).toEqual(built);
    expect((await send({ content: 'no link here', linkPreview: preview })).body.linkPreview).toBeNull();
    expect((await send({ content: 'see https://example.test/a', linkPreview: preview, suppressLinkPreview: true })).body.linkPreview).toBeNull();

    const edited = await call('PATCH', `/api/channels/${general}/messages/${kept.body.id}`, as('alice', { content: 'see https://example.test/a', suppressLinkPreview: true }));
    expect(edited.body.linkPreview).toBeNull();

    // A conversation's messages follow the same rules.
    const inConversation = (body: object) => call('POST', `/api/conversations/${socialFixtureIds.conversations.aliceBob}/messages`, as('alice', body));
    expect((await inConversation({ content: 'see https://example.test/a', linkPreview: preview })).body.linkPreview).toEqual(built);
    expect((await inConversation({ content: 'no link here', linkPreview: preview })).body.linkPreview).toBeNull();
    expect((await inConversation({ content: 'see https://example.test/a', linkPreview: preview, suppressLinkPreview: true })).body.linkPreview).toBeNull();
  });
});
