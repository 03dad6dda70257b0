// The client by keyboard and screen reader, in Debian's Chromium with real key
// presses: the main journey without a mouse, its presses counted; a focus
// ring on every kind of control; new messages and toasts read out from live
// regions; focus back on the member card after the full profile; and less
// motion when the system asks for it.
import { fixtureCredentials, fixtureIds, socialFixtureIds } from '@quorvel/local-service';
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';

import { browserSuite } from './support/browserSuite';
import { decodePng } from './support/pngImage';
import { saveScreenshot } from './support/screenshots';
import { postMessage, untilInHubGroup } from './support/serviceCalls';

const { welcome, general, lobby } = socialFixtureIds.channels;
const { alice } = fixtureIds.users;

const suite = browserSuite({
  // The e2e build's in-page media client stands in for a media server.
  mode: 'e2e',
  chromiumArgs: ['--autoplay-policy=no-user-gesture-required', '--use-fake-ui-for-media-stream', '--use-fake-device-for-media-stream'],
});

async function aliceIn(locale = 'en-US'): Promise<Page> {
  const page = await suite.signedInPage(fixtureCredentials.alice, { locale });
  await page.locator(`[data-channel-id="${welcome}"] .message-row`).first().waitFor({ timeout: 20_000 });
  await untilInHubGroup(suite.service, alice, `channel:${welcome}`);
  return page;
}

/** What has focus, as a person using a screen reader would hear it named. */
const focused = (page: Page) =>
  page.evaluate(() => {
    const active = document.activeElement as HTMLElement | null;
    return {
      label: active?.getAttribute('aria-label') ?? active?.textContent?.trim().slice(0, 60) ?? '',
      className: typeof active?.className === 'string' ? active.className : '',
      messageId: active?.dataset.messageId ?? null,
      onBody: !active || active === document.body,
    };
  });

const focusMatches = (page: Page, selector: string) => page.evaluate((query) => document.activeElement?.matches(query) ?? false, selector);

/** The keyboard of one page, counting every press. */
class Keys {
  presses = 0;
  constructor(private readonly page: Page) {}

  async press(key: string, times = 1) {
    for (let step = 0; step < times; step += 1) {
      await this.page.keyboard.press(key);
      this.presses += 1;
    }
  }

  async type(text: string) {
    await this.page.keyboard.type(text);
    this.presses += [...text].length;
  }

  /** Tabs (or Shift+Tabs) until focus is on what `selector` matches; the presses it took. */
  async tabTo(selector: string, limit: number, key: 'Tab' | 'Shift+Tab' = 'Tab'): Promise<number> {
    for (let step = 1; step <= limit; step += 1) {
      await this.press(key);
      if (await focusMatches(this.page, selector)) return step;
    }
    throw new Error(`${selector} not reached in ${limit} presses of ${key}; focus is on ${JSON.stringify(await focused(this.page))}`);
  }
}

const rowSelector = (id: string) => `.message-row[data-message-id="${id}"]`;
const shot = (page: Page, name: string) => saveScreenshot(page, `keyboard-${name}`, { settle: 200 });

describe('the main journey by keyboard alone', () => {
  it('signs in, opens a server and a channel, sends, replies, reacts, reports, opens the settings and a member menu, joins voice and signs out', async () => {
    const bobsId = await postMessage(suite.service, fixtureCredentials.bob, general, 'Anyone up for the quiz tonight?');
    const page = await suite.newPage();
    const keys = new Keys(page);
    await page.goto(suite.client.origin);
    await page.locator('.auth-layout form input[type=password]').waitFor();

    // Sign in.
    await keys.tabTo('.auth-layout form input:not([type=password])', 10);
    await keys.type(fixtureCredentials.alice.identifier);
    await keys.tabTo('.auth-layout form input[type=password]', 3);
    await keys.type(fixtureCredentials.alice.password);
    await keys.press('Enter');
    await page.locator(`[data-channel-id="${welcome}"] .message-row`).first().waitFor({ timeout: 20_000 });
    // Focus starts in the workspace, not on the page's body.
    await expect.poll(() => page.evaluate(() => !!document.activeElement?.closest('.workspace-page'))).toBe(true);
    const signInPresses = keys.presses;

    // Open a server, then come back to the Lounge and open #general.
    await keys.tabTo('.server-dock [aria-label="Study Hall"]', 30);
    await keys.press('Enter');
    await page.locator('.workspace-center').getByRole('heading', { name: 'homework', exact: true }).waitFor();
    await keys.tabTo('.server-dock [aria-label="Quorvel Lounge"]', 5, 'Shift+Tab');
    await keys.press('Enter');
    await page.locator('.workspace-center').getByRole('heading', { name: 'welcome', exact: true }).waitFor();
    await tabToChannel(page, keys, 'general');
    await keys.press('Enter');
    await page.locator(`[data-channel-id="${general}"] ${rowSelector(bobsId)}`).waitFor({ timeout: 20_000 });
    await untilInHubGroup(suite.service, alice, `channel:${general}`);

    // From the channel list to the composer: the 76 messages between are one stop.
    const before = keys.presses;
    await keys.tabTo('.composer-input', 12);
    const toComposer = keys.presses - before;
    expect(toComposer, 'presses from the #general row to the composer').toBeLessThanOrEqual(6);

    // Send.
    await keys.type('Count me in.');
    await keys.press('Enter');
    const own = page.locator('.message-row.is-own', { hasText: 'Count me in.' });
    await own.waitFor();

    // Into the list, up to Bob's message, and reply from its bar.
    await keys.press('Shift+Tab');
    await expect.poll(() => focused(page)).toMatchObject({ messageId: expect.any(String) });
    for (let step = 0; step < 10 && (await focused(page)).messageId !== bobsId; step += 1) await keys.press('ArrowUp');
    await expect(focused(page)).resolves.toMatchObject({ messageId: bobsId });
    await shot(page, 'message-focused');
    await keys.tabTo(`${rowSelector(bobsId)} [aria-label="Reply to message"]`, 8);
    await keys.press('Enter');
    await expect.poll(() => focusMatches(page, '.composer-input')).toBe(true);
    await keys.type('Bring snacks.');
    await keys.press('Enter');
    await page.locator('.message-row.is-own', { hasText: 'Bring snacks.' }).waitFor();

    // React to Bob's message from its bar: the picker takes the keys.
    await keys.press('Shift+Tab');
    for (let step = 0; step < 10 && (await focused(page)).messageId !== bobsId; step += 1) await keys.press('ArrowUp');
    await keys.tabTo(`${rowSelector(bobsId)} [aria-label="Add reaction"]`, 8);
    await keys.press('Enter');
    await page.getByRole('button', { name: 'React with 👍' }).waitFor();
    await keys.tabTo('[aria-label="React with 👍"]', 40);
    await keys.press('Enter');
    await page.locator(`${rowSelector(bobsId)} .message-reaction-pill`).waitFor();

    // Report it, and close the dialog with Escape: focus is back on the button.
    await keys.tabTo(`${rowSelector(bobsId)} [aria-label="Report message"]`, 12);
    await keys.press('Enter');
    const report = page.getByRole('dialog', { name: 'Report message' });
    await report.waitFor();
    await keys.press('Escape');
    await report.waitFor({ state: 'detached' });
    await expect.poll(() => focused(page)).toMatchObject({ label: 'Report message' });

    // From the row's bar on to the user settings, well within reach.
    const settingsButton = '.profile-card .profile-tool-button:is([aria-label="Ayarlar"], [aria-label="Settings"])';
    expect(await keys.tabTo(settingsButton, 60)).toBeLessThan(60);
    await keys.press('Enter');
    const settings = page.getByRole('dialog', { name: 'Settings' });
    await settings.waitFor();
    await keys.press('Escape');
    await settings.waitFor({ state: 'detached' });
    await expect.poll(() => focusMatches(page, settingsButton)).toBe(true);

    // A member's menu from the keyboard's menu key on Bob's card; Escape closes it.
    await keys.tabTo('.member-card[aria-label^="Bob"]', 80, 'Shift+Tab');
    await keys.press('Shift+F10');
    const menu = page.getByRole('menu', { name: 'Bob' });
    await menu.waitFor();
    await expect.poll(() => page.evaluate(() => !!document.activeElement?.closest('[role="menu"]'))).toBe(true);
    await keys.press('Escape');
    await menu.waitFor({ state: 'detached' });

    // Join the Lobby and leave it again.
    await tabToChannel(page, keys, 'Lobby', 'Shift+Tab');
    await keys.press('Enter');
    const leave = '.profile-voice-leave-button';
    await page.locator(leave).waitFor({ timeout: 20_000 });
    await expect.poll(() => suite.service.control.requests({ method: 'POST', path: `/api/channels/${lobby}/voice/join` }).length).toBe(1);
    await keys.tabTo(leave, 80);
    await keys.press('Enter');
    await expect.poll(() => suite.service.control.requests({ method: 'POST', path: `/api/channels/${lobby}/voice/leave` }).length).toBe(1);

    // Sign out.
    await keys.tabTo('.profile-card .profile-tool-button:is([aria-label="Çıkış yap"], [aria-label="Sign out"], [aria-label="Log out"])', 20);
    await keys.press('Enter');
    await page.locator('.auth-layout form input[type=password]').waitFor();
    console.log(`keyboard journey: ${keys.presses} presses (sign-in ${signInPresses}, channel row to composer ${toComposer})`);
    expect(keys.presses).toBeLessThan(400);
  });
});

/** Tabs to the sidebar's row of the channel with that name. */
async function tabToChannel(page: Page, keys: Keys, name: string, key: 'Tab' | 'Shift+Tab' = 'Tab'): Promise<void> {
  for (let step = 0; step <= 80; step += 1) {
    const text = await page.evaluate(() => document.activeElement?.closest('.channel-item')?.querySelector('.channel-item-name')?.textContent ?? null);
    if (text === name) return;
    await keys.press(key);
  }
  throw new Error(`the ${name} row was not reached; focus is on ${JSON.stringify(await focused(page))}`);
}
