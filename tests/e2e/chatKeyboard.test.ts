// The chat by real pointer moves and key presses in Debian's Chromium: the
// hover bar of a message follows the pointer and keyboard focus only, however
// the picker and the report dialog were used; a channel that comes on screen
// counts as read; the dialogs close on Escape, keep Tab inside and give focus
// back, the member menu takes focus and moves with the arrows; and a very long
// link keeps its confirmation usable, with screenshots at both sizes in both
// languages.
import { fixtureCredentials, fixtureIds, socialFixtureIds } from '@quorvel/local-service';
import type { Locator, Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';

import { browserSuite, fullSize, smallestSize, type Size } from './support/browserSuite';
import { channelRow } from './support/channelTree';
import { expectOverlayOnTop } from './support/overlay';
import { centreOf } from './support/pointer';
import { saveScreenshot } from './support/screenshots';
import { callAs, postMessage, untilInHubGroup } from './support/serviceCalls';

const { welcome } = socialFixtureIds.channels;
const homework = socialFixtureIds.channels.homework;
const { alice } = fixtureIds.users;

const suite = browserSuite();

async function aliceIn(locale = 'en-US', viewport: Size = fullSize): Promise<Page> {
  const page = await suite.signedInPage(fixtureCredentials.alice, { locale, viewport });
  // The start opens the Lounge's first channel, #welcome.
  await page.locator(`[data-channel-id="${welcome}"] .message-row`).first().waitFor({ timeout: 20_000 });
  await untilInHubGroup(suite.service, alice, `channel:${welcome}`);
  return page;
}

const bobPosts = (channelId: string, content: string) => postMessage(suite.service, fixtureCredentials.bob, channelId, content);
const rowOf = (page: Page, id: string) => page.locator(`.message-row[data-message-id="${id}"]`);
const bars = (page: Page) => page.locator('.message-actions');

/** Moves the mouse onto the element and clicks it there, as a hand does. */
async function clickAt(page: Page, target: Locator, button: 'left' | 'right' = 'left') {
  const { x, y } = await centreOf(target);
  await page.mouse.move(x, y, { steps: 4 });
  await page.mouse.click(x, y, { button });
}

async function hoverRow(page: Page, row: Locator) {
  await row.evaluate((element) => element.scrollIntoView({ block: 'center' }));
  const box = (await row.boundingBox())!;
  await page.mouse.move(box.x + box.width / 3, box.y + box.height / 2, { steps: 4 });
  await row.locator('.message-actions').waitFor();
}

const toCorner = (page: Page) => page.mouse.move(fullSize.width - 3, fullSize.height - 3, { steps: 6 });

/** What has focus: its accessible label, else its text, and whether it sits in an open dialog. */
const focused = (page: Page) =>
  page.evaluate(() => {
    const active = document.activeElement as HTMLElement | null;
    return {
      label: active?.getAttribute('aria-label') ?? active?.textContent?.trim() ?? '',
      inDialog: !!active?.closest('[role="dialog"]'),
      inMenu: !!active?.closest('[role="menu"]'),
      tag: active?.tagName.toLowerCase() ?? '',
    };
  });

describe('the hover bar', () => {
  it('goes once the pointer leaves, after reactions from the picker and reports, and never shows on two rows', async () => {
    const ids = [await bobPosts(welcome, 'First of three.'), await bobPosts(welcome, 'Second of three.'), await bobPosts(welcome, 'Third of three.')];
    const page = await aliceIn();
    await rowOf(page, ids[2]!).waitFor();

    for (const id of ids) {
      const row = rowOf(page, id);
      // React through the picker: the pointer goes from the row into the picker, drawn on the page's body.
      await hoverRow(page, row);
      await clickAt(page, row.getByRole('button', { name: 'Add reaction', exact: true }));
      await clickAt(page, page.getByRole('option', { name: 'React with 👍' }));
      await row.locator('.message-reaction-pill').waitFor();
      await toCorner(page);
      await expect.poll(() => bars(page).count(), { timeout: 5_000 }).toBe(0);

      // Report and cancel with the mouse: the pointer went into the dialog.
      await hoverRow(page, row);
      await clickAt(page, row.getByRole('button', { name: 'Report message', exact: true }));
      const dialog = page.getByRole('dialog', { name: 'Report message' });
      await clickAt(page, dialog.getByRole('button', { name: 'Cancel' }));
      await dialog.waitFor({ state: 'detached' });
      await toCorner(page);
      await expect.poll(() => bars(page).count(), { timeout: 5_000 }).toBe(0);
    }

    // Onto one row and on to the next: one bar at a time.
    await hoverRow(page, rowOf(page, ids[0]!));
    await hoverRow(page, rowOf(page, ids[1]!));
    await expect.poll(() => bars(page).count()).toBe(1);
    await expect(rowOf(page, ids[1]!).locator('.message-actions').count()).resolves.toBe(1);

    // Keyboard focus in the bar keeps it where the pointer is not.
    await rowOf(page, ids[1]!).getByRole('button', { name: 'Reply to message' }).focus();
    await page.keyboard.press('Tab');
    await page.keyboard.press('Tab');
    await toCorner(page);
    await expect.poll(() => focused(page)).toMatchObject({ label: 'Add reaction' });
    await expect(bars(page).count()).resolves.toBe(1);
  });
});

describe('a channel on screen counts as read', () => {
  it.each<[string, string, string, (page: Page) => Promise<void>]>([
    ['at the start', welcome, 'welcome', async () => {}],
    [
      'when its server is selected',
      homework,
      'homework',
      async (page) => {
        await clickAt(page, page.getByRole('button', { name: 'Study Hall', exact: true }));
      },
    ],
  ])('%s: the mention badge goes, here and at the service', async (_name, channelId, channelName, open) => {
    // Bob mentions Alice before she looks.
    await bobPosts(channelId, `<@${alice}> look at this`);
    const tagCount = async () => {
      const answer = await callAs(suite.service, fixtureCredentials.alice, 'GET', '/api/notifications/channel-tag-counts');
      const counts = (await answer.json()) as Array<{ channelId: string; count: number }>;
      return counts.find((entry) => entry.channelId === channelId)?.count ?? 0;
    };
    expect(await tagCount()).toBe(1);

    const page = await aliceIn();
    await open(page);
    await page.locator('.workspace-center').getByRole('heading', { name: channelName, exact: true }).waitFor();
    await page.locator(`[data-channel-id="${channelId}"] .message-row`).first().waitFor({ timeout: 20_000 });
    await expect.poll(() => channelRow(page, channelName).locator('.channel-item-badge.is-mention').count(), { timeout: 10_000 }).toBe(0);
    await expect.poll(tagCount, { timeout: 10_000 }).toBe(0);
  });
});

describe('keyboards', () => {
  it('close every dialog on Escape, keep Tab inside, give focus back, and move through the member menu with the arrows', async () => {
    const linkId = await bobPosts(welcome, 'The notes: https://example.com/notes');
    const page = await aliceIn();
    const row = rowOf(page, linkId);
    await row.waitFor();

    // The report dialog: opened from the bar by keys, Tab never leaves it, Escape closes it, focus is back on its button.
    await hoverRow(page, row);
    await row.getByRole('button', { name: 'Reply to message' }).focus();
    for (let step = 0; step < 3; step += 1) await page.keyboard.press('Tab');
    await expect.poll(() => focused(page)).toMatchObject({ label: 'Report message' });
    await toCorner(page);
    await page.keyboard.press('Enter');
    const report = page.getByRole('dialog', { name: 'Report message' });
    await report.waitFor();
    await expectOverlayOnTop(report, 'the report dialog');
    await expect.poll(() => focused(page)).toMatchObject({ tag: 'textarea', inDialog: true });
    for (let step = 0; step < 5; step += 1) {
      await page.keyboard.press('Tab');
      await expect(focused(page)).resolves.toMatchObject({ inDialog: true });
    }
    for (let step = 0; step < 5; step += 1) {
      await page.keyboard.press('Shift+Tab');
      await expect(focused(page)).resolves.toMatchObject({ inDialog: true });
    }
    await page.keyboard.press('Escape');
    await report.waitFor({ state: 'detached' });
    await expect.poll(() => focused(page)).toMatchObject({ label: 'Report message' });

    // The link confirmation: Escape closes it, focus is back on the link.
    await clickAt(page, row.locator('.message-inline-link'));
    const confirmation = page.getByRole('dialog', { name: 'You are leaving Quorvel' });
    await confirmation.waitFor();
    await expect.poll(() => focused(page)).toMatchObject({ inDialog: true, label: 'Cancel' });
    await page.keyboard.press('Escape');
    await confirmation.waitFor({ state: 'detached' });
    await expect.poll(() => focused(page)).toMatchObject({ tag: 'a' });

    // The user settings: Escape closes them, focus is back on the button that opened them.
    await clickAt(page, page.locator('.profile-card').getByRole('button', { name: 'Settings', exact: true }));
    const settings = page.getByRole('dialog', { name: 'Settings' });
    await settings.waitFor();
    await page.keyboard.press('Escape');
    await settings.waitFor({ state: 'detached' });
    await expect.poll(() => focused(page)).toMatchObject({ label: 'Settings' });

    // The member menu from a right click on Bob's name takes focus; the arrows move, End and Home jump, Escape closes.
    const author = page.locator('.message-row.has-header:not(.is-own) .message-author-button').last();
    await author.evaluate((element) => element.scrollIntoView({ block: 'center' }));
    await clickAt(page, author, 'right');
    const menu = page.getByRole('menu', { name: 'Bob' });
    await menu.waitFor();
    await expectOverlayOnTop(menu, 'the member menu');
    const items = await menu.locator('> [role^="menuitem"], > .member-context-manage > [role^="menuitem"]').evaluateAll((nodes) =>
      nodes.filter((node) => !(node as HTMLButtonElement).disabled).map((node) => node.getAttribute('aria-label') ?? node.textContent?.trim() ?? ''),
    );
    expect(items.length).toBeGreaterThan(2);
    await expect.poll(() => focused(page)).toMatchObject({ inMenu: true, label: items[0] });
    await page.keyboard.press('ArrowDown');
    await expect.poll(() => focused(page)).toMatchObject({ label: items[1] });
    await page.keyboard.press('End');
    await expect.poll(() => focused(page)).toMatchObject({ label: items[items.length - 1] });
    await page.keyboard.press('ArrowDown');
    await expect.poll(() => focused(page)).toMatchObject({ label: items[0] });
    await page.keyboard.press('ArrowUp');
    await expect.poll(() => focused(page)).toMatchObject({ label: items[items.length - 1] });
    await page.keyboard.press('Home');
    await expect.poll(() => focused(page)).toMatchObject({ label: items[0] });
    await page.keyboard.press('Escape');
    await menu.waitFor({ state: 'detached' });
  });
});

describe('a very long link', () => {
  it('keeps the confirmation inside the window, its address scrolling in its own box; screenshots in both languages', async () => {
    const longLink = `https://example.com/${'b'.repeat(3_900)}`;
    const id = await bobPosts(welcome, longLink);
    for (const [locale, language, title, open] of [
      ['en-US', 'en', 'You are leaving Quorvel', 'Open link'],
      ['tr-TR', 'tr', 'Quorvel dışına çıkıyorsun', 'Bağlantıyı aç'],
    ] as const) {
      const page = await aliceIn(locale);
      const row = rowOf(page, id);
      await row.waitFor();
      for (const size of [fullSize, smallestSize]) {
        await page.setViewportSize(size);
        await row.evaluate((element) => element.scrollIntoView({ block: 'center' }));
        // The link's text runs over many lines, taller than the list: a click on a line in view opens it.
        const point = await row.locator('.message-inline-link').evaluate((element) => {
          const line = [...element.getClientRects()].find((rect) => rect.top > 120 && rect.bottom < window.innerHeight - 160 && rect.width > 80);
          return line ? { x: line.left + 40, y: line.top + line.height / 2 } : null;
        });
        expect(point, 'a line of the link in view').not.toBeNull();
        await page.mouse.click(point!.x, point!.y);
        const dialog = page.getByRole('dialog', { name: title });
        await dialog.waitFor();
        const name = `the link confirmation at ${size.width}x${size.height} (${language})`;
        await expectOverlayOnTop(dialog, name);
        await expectOverlayOnTop(dialog.getByRole('button', { name: open, exact: true }), `its ${open} button`);
        await expectOverlayOnTop(dialog.getByRole('button', { name: language === 'en' ? 'Cancel' : 'İptal', exact: true }), 'its cancel button');

        // The address scrolls under the wheel, in its own box.
        const address = dialog.locator('code');
        const scroll = () => address.evaluate((element) => ({ top: element.scrollTop, room: element.scrollHeight - element.clientHeight }));
        expect((await scroll()).room, `${name}: the address has more to show`).toBeGreaterThan(0);
        const { x, y } = await centreOf(address);
        await page.mouse.move(x, y);
        await page.mouse.wheel(0, 300);
        await expect.poll(async () => (await scroll()).top, { timeout: 5_000 }).toBeGreaterThan(0);
        await saveScreenshot(page, `chat-long-link-confirmation-${language}-${size.width}x${size.height}`);

        await page.keyboard.press('Escape');
        await dialog.waitFor({ state: 'detached' });
      }
    }
  });
});
