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
import { saveScreenshot, screenshotBothSizes } from './support/screenshots';
import { postMessage, untilInHubGroup } from './support/serviceCalls';

const general = socialFixtureIds.channels.general;
const word = 'marmalade';

const suite = browserSuite();

async function signedIn(who: 'alice' | 'bob', locale: string): Promise<Page> {
  const page = await suite.signedInPage(fixtureCredentials[who], { locale });
  await page.locator('.message-row').first().waitFor({ timeout: 20_000 });
  await page.locator(`[data-channel-id="${general}"] .message-row`).first().waitFor();
  // Live changes arrive once the user is in the channel's group.
  await untilInHubGroup(suite.service, fixtureIds.users[who], `channel:${general}`);
  return page;
}

const post = (who: 'alice' | 'bob', content: string) => postMessage(suite.service, fixtureCredentials[who], general, content);

const rowOf = (page: Page, id: string) => page.locator(`.message-row[data-message-id="${id}"]`);
const pills = (row: Locator) => row.locator('.message-reaction-pill');

async function action(page: Page, id: string, name: string) {
  const row = rowOf(page, id);
  await row.scrollIntoViewIfNeeded();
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
  await page.keyboard.press('Escape');
  await details.locator('.settings-modal-close-button').click();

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
    await alice.getByRole('button', { name: 'React with 🔥' }).click();
    await expect.poll(() => pills(rowOf(alice, id)).getAttribute('aria-label')).toBe('🔥 ile tepki verildi, 1 kişi');
    await expect.poll(() => pills(rowOf(bob, id)).count(), { timeout: 10_000 }).toBe(1);
    await expect(pills(rowOf(bob, id)).getAttribute('aria-pressed')).resolves.toBe('false');
    await pills(rowOf(alice, id)).click();
    await expect.poll(() => pills(rowOf(alice, id)).count()).toBe(0);
    await expect.poll(() => pills(rowOf(bob, id)).count(), { timeout: 10_000 }).toBe(0);
    // Bob and Alice both react with 👍, so the details dialog has people to list.
    await action(bob, id, 'Add reaction');
    await bob.getByRole('button', { name: 'React with 👍' }).click();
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
    await expect(alice.locator('.chat-tool-panel.is-search').textContent()).resolves.toContain('1 results');
    await hit.click();
    await expect.poll(() => alice.locator('.chat-tool-panel').count()).toBe(0);

    // Bob reports it once; the second report is answered as already sent.
    await action(bob, id, 'Report message');
    await bob.getByRole('dialog').locator('textarea').fill('  Looks like spam  ');
    await bob.getByRole('button', { name: 'Send report' }).click();
    await bob.getByText('Message reported').waitFor();
    await expect.poll(() => bob.getByRole('dialog').count()).toBe(0);
    const reports = suite.service.control.requests({ method: 'POST', path: `/api/channels/${general}/messages/${id}/report` });
    expect(reports.map((request) => request.body)).toEqual([{ reason: 'Looks like spam' }]);
    await action(bob, id, 'Report message');
    await bob.getByRole('button', { name: 'Send report' }).click();
    await bob.getByText('You already reported this message').waitFor();
    await expect.poll(() => bob.getByRole('dialog').count()).toBe(0);

    await shootTools(bob, id, 'en');
    await shootTools(await signedIn('bob', 'tr-TR'), id, 'tr');
  }, 180_000);
});
