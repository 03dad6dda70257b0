// The member card and the profile dialog in Debian's Chromium against the
// local service: alice opens Bob's card from the members list, writes a note,
// Escape saves it trimmed; Bob's avatar opens his profile with that note, and
// its message button opens their conversation. Screenshots of both in English
// and Turkish, at the default window size and at the 900 x 600 minimum.
import { fixtureCredentials, fixtureIds, socialFixtureIds } from '@quorvel/local-service';
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';

import { browserSuite } from './support/browserSuite';
import { openChannel } from './support/channelTree';
import { expectOverlayOnTop } from './support/overlay';
import { saveScreenshot } from './support/screenshots';

const { bob } = fixtureIds.users;

const suite = browserSuite();
let page: Page;

async function signInAsAlice(locale: string) {
  page = await suite.signedInPage(fixtureCredentials.alice, { locale });
  await page.locator('.channel-tree .channel-item').first().waitFor();
  await openChannel(page, 'general', socialFixtureIds.channels.general);
}

const card = () => page.locator('.member-popout');
const profileDialog = () => page.locator('.user-profile-shell');
const cardNote = () => card().locator('textarea.member-popout-note');

const bobInMembers = () => page.locator('.members-panel').getByRole('button', { name: 'Bob' });

/** Opens Bob's card from the members list and waits until his note has loaded. */
async function openBobsCard() {
  await bobInMembers().click();
  await card().waitFor();
  await expect.poll(() => cardNote().evaluate((field: HTMLTextAreaElement) => field.readOnly)).toBe(false);
}

/** The card or dialog lies wholly inside the window. */
async function expectInsideWindow(selector: string) {
  const fits = await page.evaluate((query) => {
    const box = document.querySelector(query)!.getBoundingClientRect();
    return box.left >= 0 && box.top >= 0 && box.right <= window.innerWidth && box.bottom <= window.innerHeight;
  }, selector);
  expect(fits, `${selector} inside the window`).toBe(true);
}

const shoot = (name: string) => saveScreenshot(page, name);

const notePuts = () => suite.service.control.requests({ method: 'PUT', path: `/api/users/${bob}/note` });

describe('member card and profile in a real browser', () => {
  it('saves a note from the member card on Escape, shows it in the profile, and opens the conversation from there', async () => {
    await signInAsAlice('en-US');
    await openBobsCard();
    await expect(card().locator('.member-popout-copy').textContent()).resolves.toBe('Bob@bob');
    await expect(card().locator('.member-popout-role-chip').allTextContents()).resolves.toEqual(['Moderator']);
    await expectInsideWindow('.member-popout');

    await cardNote().fill('   Plays bass on Fridays  ');
    await page.keyboard.press('Escape');
    await card().waitFor({ state: 'detached' });
    expect(notePuts().map((request) => request.body)).toEqual([{ content: 'Plays bass on Fridays' }]);
    // Focus was in the note: it goes back to the name that opened the card.
    await expect.poll(() => bobInMembers().evaluate((button) => button === document.activeElement)).toBe(true);

    // Opened again, the card shows the stored note, and closing it unchanged saves nothing.
    await openBobsCard();
    await expect(cardNote().inputValue()).resolves.toBe('Plays bass on Fridays');
    await card().getByRole('button', { name: 'View full profile' }).click();
    await card().waitFor({ state: 'detached' });
    await profileDialog().getByRole('heading', { name: 'Bob' }).waitFor();
    const profileNote = profileDialog().locator('textarea.user-profile-note');
    await expect.poll(() => profileNote.inputValue()).toBe('Plays bass on Fridays');
    await expect(profileDialog().locator('.user-profile-badge').allTextContents()).resolves.toEqual([
      expect.stringMatching(/^(Online|Offline)$/),
      expect.stringMatching(/^Friend • /),
      expect.stringMatching(/ in server$/),
    ]);
    expect(notePuts()).toHaveLength(1);

    await profileDialog().getByRole('tab', { name: 'Mutual servers' }).click();
    await expect(profileDialog().locator('.user-profile-list-copy strong').allTextContents()).resolves.toEqual(['Quorvel Lounge', 'Study Hall']);

    // The conversation with Bob is known: no request creates one.
    await profileDialog().getByRole('button', { name: 'Message' }).click();
    await profileDialog().waitFor({ state: 'detached' });
    await page.locator('.workspace-center').getByText('Game night on Friday?').waitFor();
    expect(suite.service.control.requests({ method: 'POST', path: `/api/conversations/direct/${bob}` })).toEqual([]);
    expect(notePuts()).toHaveLength(1);
  });

  it.each([
    ['en', 'en-US', 'View full profile'],
    ['tr', 'tr-TR', 'Tam profili görüntüle'],
  ])('reads well in %s at both window sizes', async (language, locale, fullProfile) => {
    await signInAsAlice(locale);
    for (const viewport of [
      { width: 1280, height: 800 },
      { width: 900, height: 600 },
    ]) {
      // A resize closes the card: it opens after it.
      await page.setViewportSize(viewport);
      const size = `${viewport.width}x${viewport.height}`;
      await openBobsCard();
      await cardNote().fill('Plays bass on Fridays. Ask about the new album before the show.');
      await expectInsideWindow('.member-popout');
      await expectOverlayOnTop(card(), `the member card at ${size}`);
      await shoot(`member-popout-${language}-${size}`);

      await card().getByRole('button', { name: fullProfile }).click();
      await profileDialog().locator('.user-profile-badge').first().waitFor();
      await expectInsideWindow('.user-profile-shell');
      await expectOverlayOnTop(profileDialog(), `the profile dialog at ${size}`);
      await shoot(`user-profile-${language}-${size}`);
      await profileDialog().getByRole('tab').nth(1).click();
      await profileDialog().locator('.user-profile-list-item').first().waitFor();
      await shoot(`user-profile-servers-${language}-${size}`);
      await page.keyboard.press('Escape');
      await profileDialog().waitFor({ state: 'detached' });
    }
    // Saved once on the way to the first profile; the second card showed it as stored.
    expect(notePuts()).toHaveLength(1);
  });
});
