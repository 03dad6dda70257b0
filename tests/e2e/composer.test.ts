// Writing in #general in Debian's Chromium against the local service: Alice
// answers a message with a mention of Bob and an image; the file goes through
// an upload session and the storage's presigned POST, the message names it,
// and Bob gets it live with the image, which opens in the preview. Alice then
// edits and deletes it and Bob follows each change. A file's Download follows
// only an http(s) access address: a javascript: or data: one is refused, one
// of another origin is said to open in a new tab. Screenshots of the reply,
// the mention suggestions and the preview in English and Turkish at the
// default window size and at the 900 x 600 minimum.
import { fixtureCredentials, fixtureIds, generalMessageId, socialFixtureIds } from '@quorvel/local-service';
import { createServer } from 'node:http';
import type { AddressInfo } from 'node:net';

import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';

import { browserSuite } from './support/browserSuite';
import { openChannel } from './support/channelTree';
import { expectOverlayOnTop } from './support/overlay';
import { gradientPng } from './support/pngImage';
import { screenshotBothSizes } from './support/screenshots';
import { callAs, postFile, untilInHubGroup } from './support/serviceCalls';
import { submitSignIn } from './support/webClient';

const general = socialFixtureIds.channels.general;
const answered = generalMessageId(socialFixtureIds.generalMessageCount);
const image = gradientPng(320, 200);

const suite = browserSuite();

async function signIn(who: 'alice' | 'bob', locale: string, channelName = 'general'): Promise<Page> {
  const page = await suite.newPage({ locale });
  page.on('dialog', (dialog) => void dialog.accept());
  await page.goto(suite.client.origin);
  await submitSignIn(page, fixtureCredentials[who]);
  await page.locator('.message-row').first().waitFor({ timeout: 20_000 });
  await openChannel(page, channelName, general);
  await untilInHubGroup(suite.service, fixtureIds.users[who], `channel:${general}`);
  return page;
}

async function shoot(page: Page, name: string) {
  await screenshotBothSizes(page, name, {
    settle: 150,
    after: async ({ width, height }) => {
      const overflow = await page.evaluate(() => {
        const composer = document.querySelector('.composer-shell');
        const stage = document.querySelector('.app-stage');
        return [
          composer ? composer.scrollWidth - composer.clientWidth : 0,
          stage ? stage.scrollWidth - stage.clientWidth : 0,
        ];
      });
      expect(overflow, `${name} at ${width}x${height} overflows`).toEqual([0, 0]);
    },
  });
}

/** Alice answers the newest message, mentions Bob and attaches the image, with screenshots on the way. */
async function compose(page: Page, shots: string) {
  const row = page.locator(`.message-row[data-message-id="${answered}"]`);
  await row.hover();
  await row.locator('.message-actions button').first().click();
  await page.locator('.composer-reply-bar').waitFor();

  const input = page.locator('textarea.composer-input');
  await input.click();
  await input.pressSequentially('Look @bo');
  await expectOverlayOnTop(page.locator('.mention-popover'), 'the mention suggestions');
  await shoot(page, `${shots}-mentions`);
  await input.press('Enter');
  await expect.poll(() => input.inputValue()).toBe('Look @Bob ');
  await input.pressSequentially('here');

  await page.locator('input.composer-hidden-file-input').setInputFiles({ name: 'sunset.png', mimeType: 'image/png', buffer: image });
  await page.locator('.composer-attachment img').waitFor();
  await shoot(page, `${shots}-reply`);
}

describe('writing a message', () => {
  it('sends a reply with a mention and an image that Bob gets live, then edits and deletes it', async () => {
    const bob = await signIn('bob', 'en-US');
    const alice = await signIn('alice', 'en-US');
    await compose(alice, 'composer-en');
    await alice.locator('textarea.composer-input').press('Enter');

    // The composer empties once the service took it; the row comes through the hub.
    await expect.poll(() => alice.locator('textarea.composer-input').inputValue()).toBe('');
    await expect.poll(() => alice.locator('.composer-attachment').count()).toBe(0);
    const sessions = suite.service.control.requests({ method: 'POST', path: `/api/channels/${general}/messages/attachments/upload-session` });
    expect(sessions.map((request) => request.body)).toEqual([{ fileName: 'sunset.png', contentType: 'image/png', size: image.length }]);
    const [stored] = suite.service.control.requests({ method: 'POST', path: '/storage/attachments' });
    expect([stored?.status, stored?.authorization]).toEqual([204, null]);
    const [sent] = suite.service.control.requests({ method: 'POST', path: `/api/channels/${general}/messages` });
    expect(sent?.body).toEqual({
      content: `Look <@${fixtureIds.users.bob}> here`,
      replyToMessageId: answered,
      attachments: [{ objectKey: expect.stringMatching(/^attachments\//), fileName: 'sunset.png' }],
    });

    const bobRow = bob.locator('.message-row', { hasText: 'Look @Bob here' });
    await bobRow.waitFor();
    await expect(bobRow.locator('.message-reply-preview').textContent()).resolves.toContain(`Message ${socialFixtureIds.generalMessageCount} in general.`);
    const picture = bobRow.locator('img.message-attachment-image');
    await expect.poll(() => picture.evaluate((element: HTMLImageElement) => element.complete && element.naturalWidth)).toBe(320);
    // The row switched to the short-lived access address.
    await expect(picture.getAttribute('src')).resolves.toMatch(/signature=[0-9a-f]{64}$/);

    await bobRow.getByRole('button', { name: 'Preview image sunset.png' }).click();
    const preview = bob.getByRole('dialog', { name: 'sunset.png preview' });
    await preview.locator('img.image-preview-image').waitFor();
    await expectOverlayOnTop(preview, 'the image preview');
    await expect(bob.evaluate(() => document.querySelector('.image-preview-backdrop')?.parentElement === document.body)).resolves.toBe(true);
    await shoot(bob, 'composer-en-preview');
    await bob.keyboard.press('Escape');
    await preview.waitFor({ state: 'detached' });

    // Edited in the row, with the mention kept.
    const aliceRow = alice.locator('.message-row', { hasText: 'Look @Bob here' });
    await aliceRow.hover();
    await aliceRow.getByRole('button', { name: 'Edit message' }).click();
    const edit = alice.locator('textarea.message-edit-input');
    await edit.press('End');
    await edit.pressSequentially(' now');
    await edit.press('Enter');
    await bob.locator('.message-row', { hasText: 'Look @Bob here now' }).locator('.message-edited').waitFor();
    await expect(bob.locator('.message-row', { hasText: 'Look @Bob here now' }).locator('img.message-attachment-image').count()).resolves.toBe(1);

    await alice.locator('.message-row', { hasText: 'Look @Bob here now' }).hover();
    await alice.locator('.message-row', { hasText: 'Look @Bob here now' }).getByRole('button', { name: 'Delete message' }).click();
    await bob.locator('.message-row', { hasText: 'Look @Bob here' }).waitFor({ state: 'detached' });
  });

  it('keeps the placeholder of a channel with a 100-character name on one line', async () => {
    const name = `long-${'n'.repeat(95)}`;
    const renamed = await callAs(suite.service, fixtureCredentials.alice, 'PATCH', `/api/servers/${fixtureIds.servers.lounge}/channels/${general}`, { name });
    expect(renamed.status).toBe(200);
    const alice = await signIn('alice', 'en-US', name);
    const input = alice.locator('textarea.composer-input');
    await expect(input.getAttribute('placeholder')).resolves.toBe(`Send a message to #${name}`);
    await screenshotBothSizes(alice, 'composer-long-channel-name-en', {
      settle: 150,
      after: async ({ width, height }) => {
        const box = await input.boundingBox();
        expect(box!.height, `the empty composer at ${width}x${height}`).toBeLessThanOrEqual(34);
      },
    });
  });

  it('reads well in Turkish', async () => {
    const alice = await signIn('alice', 'tr-TR');
    await compose(alice, 'composer-tr');
    await alice.locator('textarea.composer-input').press('Enter');
    const row = alice.locator('.message-row', { hasText: 'Look @Bob here' });
    await row.getByRole('button', { name: 'Görseli önizle sunset.png' }).click();
    await alice.getByRole('dialog', { name: 'sunset.png önizleme' }).locator('img.image-preview-image').waitFor();
    await shoot(alice, 'composer-tr-preview');
  });

  it.each([
    ['en-US', 'en', 'Not confirmed: this message may have been sent already.'],
    ['tr-TR', 'tr', 'Onaylanmadı: bu mesaj zaten gönderilmiş olabilir.'],
  ])('keeps a send cut off without an answer as unconfirmed, not failed (%s)', async (locale, language, mark) => {
    const page = await signIn('alice', locale);
    // The browser itself retries a POST whose reused connection was reset: every attempt is cut.
    suite.service.control.failNext({ method: 'POST', path: `/api/channels/${general}/messages`, drop: true, count: 10 });
    const input = page.locator('textarea.composer-input');
    await input.click();
    await input.pressSequentially('Cut off on the way');
    await input.press('Enter');
    await page.getByText(mark).waitFor();
    await expect(input.inputValue()).resolves.toBe('Cut off on the way');
    await page.locator('.toast-card.is-info').waitFor();
    await expect(page.locator('.toast-card.is-error').count()).resolves.toBe(0);
    await shoot(page, `composer-unconfirmed-${language}`);
    suite.service.control.clearFailures();
    // Sent again on purpose, it is posted and the mark goes.
    await input.press('Enter');
    await expect.poll(() => input.inputValue()).toBe('');
    await expect(page.getByText(mark).count()).resolves.toBe(0);
  });

  // The browser saves through a link to the access address: only an http(s) one is followed.
  const notes = { name: 'notes.txt', type: 'text/plain', bytes: new TextEncoder().encode('Minutes of the meeting.\n') };
  const refusal = 'Only http or https links can be opened.';
  it.each<[string, ((clientOrigin: string) => string) | null, 'error' | 'success', string]>([
    ['a javascript: address is refused', () => 'javascript:alert(document.domain)', 'error', refusal],
    ['a data: address is refused', () => 'data:text/html,<script>alert(1)</script>', 'error', refusal],
    ['an address of another origin (the storage) is downloaded, never opened in a tab', null, 'success', 'Download started'],
    ['an address of the page’s own origin is downloaded', (clientOrigin) => `${clientOrigin}/notes.txt`, 'success', 'Download started'],
  ])('downloads an attachment in the browser: %s', async (_case, address, kind, text) => {
    const id = await postFile(suite.service, fixtureCredentials.bob, general, 'The notes', notes);
    const page = await signIn('alice', 'en-US');
    const handedOut: string[] = [];
    await page.route('**/attachments/*/access-url', async (route) => {
      const real = await route.fetch();
      const url = address ? address(suite.client.origin) : ((await real.json()) as { url: string }).url;
      handedOut.push(url);
      await route.fulfill({ response: real, json: { url } });
    });
    const tabsBefore = page.context().pages().length;
    await page.locator(`.message-row[data-message-id="${id}"]`).getByRole('button', { name: 'Download', exact: true }).click();
    await page.locator(`.toast-card.is-${kind}`, { hasText: text }).waitFor();
    expect(handedOut).toHaveLength(1);
    if (address === null) expect(new URL(handedOut[0]!).origin).not.toBe(new URL(suite.client.origin).origin);
    if (text !== 'Download started') await expect(page.locator('.toast-card', { hasText: 'Download started' }).count()).resolves.toBe(0);
    // A refused address opens nothing, nor does a download.
    expect(page.context().pages()).toHaveLength(tabsBefore);
  });

  it('an uploaded page never runs: the browser saves it under its name, and its storage address opened directly downloads it', async () => {
    // Where the page's script would report that it ran.
    const arrived: string[] = [];
    const probe = createServer((request, response) => {
      arrived.push(`${request.url} from ${request.headers.referer ?? request.headers.origin ?? '?'}`);
      response.writeHead(204, { 'Access-Control-Allow-Origin': '*' }).end();
    });
    await new Promise<void>((resolve) => probe.listen(0, '127.0.0.1', resolve));
    const probeOrigin = `http://127.0.0.1:${(probe.address() as AddressInfo).port}`;
    try {
      const html = `<!doctype html><title>a page</title><script>document.title = 'it ran'; fetch('${probeOrigin}/ran', { mode: 'no-cors' });</script>`;
      const id = await postFile(suite.service, fixtureCredentials.bob, general, 'a page', { name: 'page.html', type: 'text/html', bytes: new TextEncoder().encode(html) });
      const page = await signIn('alice', 'en-US');
      const title = await page.title();
      const tabsBefore = page.context().pages().length;
      const accessAnswer = page.waitForResponse((response) => response.url().endsWith('/access-url'));
      const download = page.waitForEvent('download');
      await page.locator(`.message-row[data-message-id="${id}"]`).getByRole('button', { name: 'Download', exact: true }).click();
      await expect((await download).suggestedFilename()).toBe('page.html');
      await page.locator('.toast-card.is-success', { hasText: 'Download started' }).waitFor();
      expect(page.context().pages()).toHaveLength(tabsBefore);
      await expect(page.title()).resolves.toBe(title);

      // The address itself, opened as a page: storage serves it as a download, so nothing in it runs.
      const { url } = (await (await accessAnswer).json()) as { url: string };
      const tab = await page.context().newPage();
      const saved = tab.waitForEvent('download');
      await tab.goto(url).catch(() => undefined);
      await expect((await saved).suggestedFilename()).toBe('page.html');
      await tab.close();
      // Given the time a running script would take to report.
      await page.waitForTimeout(300);
      expect(arrived).toEqual([]);
    } finally {
      probe.close();
    }
  });
});

