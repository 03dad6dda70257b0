// Tools around a message in Debian's Chromium against the local service. Alice
// writes in #general (over REST), reacts and takes the reaction back while Bob
// sees each change live, pins the message and finds it in the pins panel,
// finds it again with the search panel; Bob reports it, and a second report
// is answered as already sent. Screenshots of the reaction details dialog, the
// pins panel, the search panel and the report dialog, in English and Turkish,
// at the default window size and at the 900 x 600 minimum.
import { fixtureCredentials, fixtureIds, socialFixtureIds } from '@quorvel/local-service';
import type { Locator, Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';

import { browserSuite } from './support/browserSuite';
import { openChannel } from './support/channelTree';
import { expectOverlayOnTop } from './support/overlay';
import { saveScreenshot, screenshotBothSizes } from './support/screenshots';
import { postMessage, untilInHubGroup } from './support/serviceCalls';

const general = socialFixtureIds.channels.general;
const word = 'marmalade';

const suite = browserSuite();

async function signedIn(who: 'alice' | 'bob', locale: string): Promise<Page> {
  const page = await suite.signedInPage(fixtureCredentials[who], { locale });
  await page.locator('.message-row').first().waitFor({ timeout: 20_000 });
  await openChannel(page, 'general', general);
  // Live changes arrive once the user is in the channel's group.
  await untilInHubGroup(suite.service, fixtureIds.users[who], `channel:${general}`);
  return page;
}

const post = (who: 'alice' | 'bob', content: string) => postMessage(suite.service, fixtureCredentials[who], general, content);

const rowOf = (page: Page, id: string) => page.locator(`.message-row[data-message-id="${id}"]`);
const pills = (row: Locator) => row.locator('.message-reaction-pill');

async function action(page: Page, id: string, name: string) {
  const row = rowOf(page, id);
  // In the middle of the list, so the hover bar at the row's top is not cut off by the list's edge.
  await row.evaluate((element) => element.scrollIntoView({ block: 'center' }));
  await row.hover();
  await row.getByRole('button', { name, exact: true }).click();
}

async function shoot(page: Page, name: string) {
  await screenshotBothSizes(page, name, {
    settle: 150,
    after: async ({ width, height }) => {
      const layout = await page.evaluate(() => {
        const stage = document.querySelector('.app-stage');
        const list = document.querySelector('.message-stream');
        const panel = document.querySelector('.chat-tool-panel');
        const dialog = document.querySelector('.modal-shell');
        const clipped = (element: Element | null) => (element ? element.scrollWidth - element.clientWidth : 0);
        return {
          stageOverflow: stage ? stage.scrollHeight - stage.clientHeight + (stage.scrollWidth - stage.clientWidth) : 0,
          // The side panels float over the list: it keeps its width.
          listWidth: list ? list.getBoundingClientRect().width : 0,
          panelInside: panel ? panel.getBoundingClientRect().right <= window.innerWidth && panel.getBoundingClientRect().bottom <= window.innerHeight : true,
          dialogInside: dialog ? dialog.getBoundingClientRect().bottom <= window.innerHeight && dialog.getBoundingClientRect().top >= 0 : true,
          clipped: clipped(panel) + clipped(dialog),
          // Nothing of the list shows through or above the panel.
          panelOnTop: panel
            ? (() => {
                const box = panel.getBoundingClientRect();
                return panel.contains(document.elementFromPoint(box.left + 8, box.bottom - 8));
              })()
            : true,
        };
      });
      expect(layout, `${name} at ${width}x${height}`).toMatchObject({ stageOverflow: 0, panelInside: true, dialogInside: true, clipped: 0, panelOnTop: true });
      expect(layout.listWidth, `${name}: the list at ${width}x${height}`).toBeGreaterThan(width >= 1280 ? 600 : 380);
    },
  });
}

/** Opens each tool on the message and takes its screenshots; leaves everything closed. */
async function shootTools(page: Page, id: string, language: 'en' | 'tr') {
  const texts = {
    en: { pins: 'Pinned messages', search: 'Search messages', report: 'Report message', cancel: 'Cancel', closePins: 'Close pins panel' },
    tr: { pins: 'Sabitlenen mesajlar', search: 'Mesajlarda ara', report: 'Raporla', cancel: 'İptal', closePins: 'Pin panelini kapat' },
  }[language];
  const row = rowOf(page, id);
  await row.scrollIntoViewIfNeeded();
  await row.locator('.message-reaction-pill-details').first().click();
  const details = page.getByRole('dialog');
  await details.locator('.reaction-detail-row').first().waitFor();
  await shoot(page, `message-tools-reaction-details-${language}`);
  // Escape closes the dialog, as its close button does.
  await page.keyboard.press('Escape');
  await expect.poll(() => details.count()).toBe(0);

  await page.getByRole('button', { name: texts.pins, exact: true }).click();
  await page.locator('.chat-tool-panel.is-pins .chat-tool-item').first().waitFor();
  await shoot(page, `message-tools-pins-${language}`);
  await page.getByRole('button', { name: texts.closePins }).click();

  await page.getByPlaceholder(texts.search).fill(word);
  await page.locator('.chat-tool-panel.is-search .chat-tool-item').first().waitFor();
  await shoot(page, `message-tools-search-${language}`);
  await page.getByPlaceholder(texts.search).fill('');

  await action(page, id, texts.report);
  await page.getByRole('dialog').locator('textarea').fill(language === 'en' ? 'Spam in the channel' : 'Kanalda spam');
  await shoot(page, `message-tools-report-${language}`);
  await page.getByRole('dialog').getByRole('button', { name: texts.cancel }).click();
}

/** The id of a row of someone else's in the middle of the list, or of the newest row with the list at its end. */
async function rowAt(page: Page, where: 'middle' | 'newest'): Promise<string> {
  return page.evaluate((which) => {
    const stream = document.querySelector('.message-stream')!;
    if (which === 'newest') stream.scrollTop = stream.scrollHeight;
    const box = stream.getBoundingClientRect();
    const centre = box.top + box.height / 2;
    const rows = [...stream.querySelectorAll<HTMLElement>('.message-row:not(.is-own)')];
    const distance = (row: HTMLElement) => Math.abs(row.getBoundingClientRect().top + row.getBoundingClientRect().height / 2 - centre);
    const row = which === 'newest' ? rows[rows.length - 1] : rows.sort((a, b) => distance(a) - distance(b))[0];
    return row!.dataset.messageId!;
  }, where);
}

/** The report dialog and the reaction picker opened from a middle row and from the newest one, checked on top at both sizes. */
async function shootRowOverlays(page: Page, language: 'en' | 'tr') {
  const texts = { en: { react: 'Add reaction', report: 'Report message' }, tr: { react: 'Tepki ver', report: 'Raporla' } }[language];
  const dialog = page.getByRole('dialog');
  const picker = page.locator('.reaction-picker-popover');
  for (const where of ['middle', 'newest'] as const) {
    const id = await rowAt(page, where);
    for (const [tool, button, overlay] of [
      ['report', texts.report, dialog],
      ['picker', texts.react, picker],
    ] as const) {
      await screenshotBothSizes(page, `message-tools-${tool}-${where}-${language}`, {
        settle: 150,
        open: async () => {
          if ((await overlay.count()) === 0) await action(page, id, button);
        },
        after: async ({ width, height }) => {
          const name = `the ${tool} from the ${where} row at ${width}x${height} (${language})`;
          await expectOverlayOnTop(overlay, name);
          if (tool === 'report') {
            await expectOverlayOnTop(page.locator('.modal-backdrop'), `the backdrop of ${name}`);
            const backdrop = await page.locator('.modal-backdrop').boundingBox();
            expect(backdrop, `the backdrop of ${name} covers the window`).toMatchObject({ x: 0, y: 0, width, height });
            await expect(dialog.getByRole('button').last().isVisible()).resolves.toBe(true);
          } else {
            // A click on an emoji lands on the picker's own button.
            await expectOverlayOnTop(picker.getByRole('option').last(), `the last emoji of ${name}`);
          }
        },
      });
      await page.keyboard.press('Escape');
      await expect.poll(() => overlay.count()).toBe(0);
    }
  }
}

describe('message tools', () => {
  it('reacts and unreacts live, pins, searches and reports a message; screenshots in both languages', async () => {
    const [alice, bob] = await Promise.all([signedIn('alice', 'en-US'), signedIn('bob', 'en-US')]);
    const id = await post('alice', `Breakfast plan: toast with ${word} at nine`);
    await rowOf(alice, id).waitFor();
    await rowOf(bob, id).waitFor();

    // Alice reacts through the picker; Bob sees the pill arrive, then go when she takes it back.
    await action(alice, id, 'Add reaction');
    await alice.locator('.reaction-picker-popover').waitFor();
    await saveScreenshot(alice, 'message-tools-picker-en-1280x800');
    await alice.getByRole('option', { name: 'React with 🔥' }).click();
    await expect.poll(() => pills(rowOf(alice, id)).getAttribute('aria-label')).toBe('Reacted with 🔥, 1 person');
    await expect.poll(() => pills(rowOf(bob, id)).count(), { timeout: 10_000 }).toBe(1);
    await expect(pills(rowOf(bob, id)).getAttribute('aria-pressed')).resolves.toBe('false');
    await pills(rowOf(alice, id)).click();
    await expect.poll(() => pills(rowOf(alice, id)).count()).toBe(0);
    await expect.poll(() => pills(rowOf(bob, id)).count(), { timeout: 10_000 }).toBe(0);
    // Bob and Alice both react with 👍, so the details dialog has people to list.
    await action(bob, id, 'Add reaction');
    await bob.getByRole('option', { name: 'React with 👍' }).click();
    await expect.poll(() => pills(rowOf(alice, id)).textContent(), { timeout: 10_000 }).toBe('👍1');
    await pills(rowOf(alice, id)).click();
    await expect.poll(() => pills(rowOf(bob, id)).textContent(), { timeout: 10_000 }).toBe('👍2');

    // Pinned, it is listed in the pins panel; a click there jumps to it and closes the panel.
    await action(alice, id, 'Pin message');
    await rowOf(alice, id).locator('.message-pinned-badge').waitFor();
    await alice.getByRole('button', { name: 'Pinned messages', exact: true }).click();
    const pinned = alice.locator('.chat-tool-panel.is-pins .chat-tool-item', { hasText: word });
    await pinned.waitFor();
    await pinned.click();
    await expect.poll(() => alice.locator('.chat-tool-panel').count()).toBe(0);

    // The search finds it; too short a query asks for more.
    const search = alice.getByPlaceholder('Search messages');
    await search.fill('ma');
    await alice.getByText('Type at least 3 characters.').waitFor();
    await search.fill(word.toUpperCase());
    const hit = alice.locator('.chat-tool-panel.is-search .chat-tool-item', { hasText: word });
    await hit.waitFor();
    await expect(alice.locator('.chat-tool-panel.is-search').textContent()).resolves.toContain('1 result');
    await hit.click();
    await expect.poll(() => alice.locator('.chat-tool-panel').count()).toBe(0);

    // Bob reports it once; the second report is answered as already sent.
    await action(bob, id, 'Report message');
    await bob.getByRole('dialog').locator('textarea').fill('  Looks like spam  ');
    await bob.getByRole('button', { name: 'Send report' }).click();
    await bob.locator('.toast-stack').getByText('Message reported').waitFor();
    await expect.poll(() => bob.getByRole('dialog').count()).toBe(0);
    const reports = suite.service.control.requests({ method: 'POST', path: `/api/channels/${general}/messages/${id}/report` });
    expect(reports.map((request) => request.body)).toEqual([{ reason: 'Looks like spam' }]);
    await action(bob, id, 'Report message');
    await bob.getByRole('button', { name: 'Send report' }).click();
    await bob.locator('.toast-stack').getByText('You already reported this message').waitFor();
    await expect.poll(() => bob.getByRole('dialog').count()).toBe(0);

    // A link turned around by a direction override reads with the override spelt out, and so does its confirmation.
    const spoofed = await post('alice', 'see https://evil.invalid/\u202Emoc.elgoog.www today');
    const link = rowOf(bob, spoofed).locator('.message-inline-link');
    await expect(link.textContent()).resolves.toBe('https://evil.invalid/%E2%80%AEmoc.elgoog.www');
    await link.click();
    const confirmation = bob.getByRole('dialog');
    await expect(confirmation.locator('code').textContent()).resolves.toBe('https://evil.invalid/%E2%80%AEmoc.elgoog.www');
    await expect(confirmation.locator('strong').textContent()).resolves.toBe('https://evil.invalid/%E2%80%AEmoc.elgoog.www');
    await screenshotBothSizes(bob, 'message-tools-link-confirmation-en', {
      settle: 150,
      after: ({ width, height }) => expectOverlayOnTop(confirmation, `the link confirmation at ${width}x${height}`),
    });
    await confirmation.getByRole('button', { name: 'Cancel' }).click();

    // Enough messages to fill the list, so one row is in its middle and the newest at its foot.
    for (let index = 1; index <= 12; index += 1) await post('alice', `Filler line ${index}`);
    await rowOf(bob, await post('alice', 'The newest line')).waitFor();
    await shootTools(bob, id, 'en');
    await shootRowOverlays(bob, 'en');
    const turkish = await signedIn('bob', 'tr-TR');
    await shootTools(turkish, id, 'tr');
    await shootRowOverlays(turkish, 'tr');
  }, 180_000);
});
