// The friends workspace in a real browser against the local service, with two
// people signed in at once: alice finds bob and sends a request, bob sees it
// arrive live and accepts, and alice's page learns of it without a reload.
// Then the conversation inbox's search and filters. Screenshots of the
// friends workspace in English and Turkish, at 1280x800 and at 900x600, go to
// .test-results/screenshots/friends-*.png.
import { fixtureCredentials, fixtureIds } from '@quorvel/local-service';
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';

import { browserSuite } from './support/browserSuite';
import { overflowingTextsIn, saveScreenshot, screenshotBothSizes } from './support/screenshots';
import { callAs, untilHubAnswers } from './support/serviceCalls';

const suite = browserSuite();

type Who = 'alice' | 'bob';

/** A page of its own (fresh storage) with the person signed in and the friends workspace open. */
async function openFriendsWorkspace(who: Who, locale: 'en-US' | 'tr-TR' = 'en-US'): Promise<Page> {
  const page = await suite.signedInPage(fixtureCredentials[who], { locale });
  await page.locator('.workspace-bottom-rail button.is-home').click();
  await page.locator('.friends-requests-panel').waitFor();
  await page.locator('.conversation-inbox-sidebar').waitFor();
  return page;
}

/** Screenshots at the full and at the minimum window size, where the friends panel stays the right column above the rail. */
async function shootBothSizes(page: Page, name: string): Promise<void> {
  await screenshotBothSizes(page, name, {
    after: async ({ width, height }) => {
      const layout = await page.evaluate(() => {
        const grid = document.querySelector<HTMLElement>('.workspace-grid')!;
        const panel = document.querySelector('.friends-requests-panel')!.getBoundingClientRect();
        const rail = document.querySelector('.workspace-bottom-rail')!.getBoundingClientRect();
        return { gridScrolls: grid.scrollHeight - grid.clientHeight, panelRight: panel.right, panelBottom: panel.bottom, railTop: rail.top };
      });
      expect(layout.gridScrolls, `nothing scrolls behind the rail at ${width}x${height}`).toBeLessThanOrEqual(1);
      expect(layout.panelRight).toBeLessThanOrEqual(width);
      expect(layout.panelBottom).toBeLessThanOrEqual(layout.railTop);
    },
  });
}

/** No text of the social columns runs past its box. */
const overflowingTexts = (page: Page) => overflowingTextsIn(page, '.friends-requests-panel *, .conversation-inbox-sidebar *');

/** A card of the search results, by the person's handle. */
const searchCard = (page: Page, handle: string) =>
  page
    .locator('.friend-request-section')
    .filter({ has: page.locator('.friends-search-input') })
    .locator('.friend-request-user-card')
    .filter({ hasText: handle });

/** A card of the request section whose title holds the text. */
const requestCard = (page: Page, section: string, handle: string) =>
  page.locator('.friend-request-section').filter({ hasText: section }).locator('.friend-request-user-card').filter({ hasText: handle });

describe('the friends workspace with two people signed in', () => {
  it('carries a friend request to bob live and his acceptance back to alice', async () => {
    // The demo makes them friends already: start them apart.
    const removed = await callAs(suite.service, fixtureCredentials.alice, 'DELETE', `/api/friends/${fixtureIds.users.bob}`);
    expect(removed.status).toBe(204);

    const alice = await openFriendsWorkspace('alice');
    const bob = await openFriendsWorkspace('bob');
    await Promise.all([untilHubAnswers(suite.service, fixtureIds.users.alice), untilHubAnswers(suite.service, fixtureIds.users.bob)]);
    // A reload would drop this mark.
    for (const page of [alice, bob]) await page.evaluate(() => Object.assign(window, { stillThisPage: true }));
    await expect(bob.locator('.friend-request-section').filter({ hasText: 'pending request' }).count()).resolves.toBe(0);
    // Their direct conversation is open on alice's side; bob is no friend yet.
    await alice.getByText('You do not currently share a server with this user.').or(alice.locator('.friend-shared-server-card')).first().waitFor();
    await expect(alice.getByRole('button', { name: 'Remove friend' }).count()).resolves.toBe(0);

    await alice.getByRole('searchbox', { name: 'Search users' }).fill('bo');
    const bobCard = searchCard(alice, '@bob');
    await bobCard.getByRole('button', { name: 'Add friend' }).click();
    await bobCard.getByRole('button', { name: 'Withdraw' }).waitFor();
    await alice.locator('.toast-stack').getByText('Friend request sent').waitFor();

    // Bob's panel shows it without a reload.
    const request = requestCard(bob, 'pending request', '@alice');
    await request.getByRole('button', { name: 'Accept' }).waitFor();
    await bob.getByText('1 pending request').waitFor();
    await request.scrollIntoViewIfNeeded();
    await saveScreenshot(bob, 'friends-bob-request-en-1280x800');
    await request.getByRole('button', { name: 'Accept' }).click();
    await bob.locator('.toast-stack').getByText('Friend request accepted').waitFor();
    await expect(bob.getByText('1 pending request').count()).resolves.toBe(0);

    // Alice's page follows without a reload: the card turns into a friend's,
    // the request leaves her sent ones, and bob can be removed as a friend.
    await bobCard.getByRole('button', { name: 'Open' }).waitFor();
    await alice.getByRole('button', { name: 'Remove friend' }).waitFor();
    await expect(alice.locator('.friend-request-section').filter({ hasText: 'sent request' }).locator('.friend-request-user-card').count()).resolves.toBe(1);
    await expect(alice.evaluate(() => (window as { stillThisPage?: boolean }).stillThisPage)).resolves.toBe(true);
    await expect(bob.evaluate(() => (window as { stillThisPage?: boolean }).stillThisPage)).resolves.toBe(true);

    await shootBothSizes(alice, 'friends-en');
    await expect(overflowingTexts(alice)).resolves.toEqual([]);
  });

  it('filters and searches the conversation inbox', async () => {
    const alice = await openFriendsWorkspace('alice');
    const inbox = alice.locator('.conversation-inbox-sidebar');
    const titles = () => inbox.locator('.conversation-inbox-item .member-name').allTextContents();
    await inbox.locator('.conversation-inbox-item').first().waitFor();
    await expect(titles()).resolves.toEqual(['Bob', 'Weekend plans']);
    await inbox.getByText('2 conversations • 0 with active voice').waitFor();
    // The newest conversation opens by itself, which reads Bob's unread
    // message: his row is the selected one and keeps no badge.
    const bobRow = inbox.locator('.conversation-inbox-item.is-selected').filter({ hasText: 'Bob' });
    await bobRow.waitFor();
    await expect.poll(() => bobRow.locator('.conversation-unread-badge').count()).toBe(0);

    await inbox.getByRole('button', { name: 'Groups' }).click();
    await expect(titles()).resolves.toEqual(['Weekend plans']);
    await inbox.getByRole('button', { name: 'Direct' }).click();
    await expect(titles()).resolves.toEqual(['Bob']);
    // The search also reads the last message.
    await inbox.getByRole('searchbox').fill('GAME NIGHT');
    await expect(titles()).resolves.toEqual(['Bob']);
    await inbox.getByRole('button', { name: 'Groups' }).click();
    await inbox.getByText('No results found').waitFor();
    await inbox.getByText('2 conversations • 0 with active voice').waitFor();
    await inbox.getByRole('button', { name: 'All' }).click();
    await inbox.getByRole('searchbox').fill('weekend');
    await expect(titles()).resolves.toEqual(['Weekend plans']);

    // A click opens the conversation and marks its row.
    await inbox.locator('.conversation-inbox-item').filter({ hasText: 'Weekend plans' }).click();
    await inbox.locator('.conversation-inbox-item.is-selected').filter({ hasText: 'Weekend plans' }).waitFor();
  });

  it('reads well in Turkish', async () => {
    const alice = await openFriendsWorkspace('alice', 'tr-TR');
    await alice.getByText('Kullanıcı bul').waitFor();
    await alice.getByRole('searchbox', { name: 'Kullanıcı ara' }).fill('ca');
    const carol = searchCard(alice, '@carol');
    await carol.getByRole('button', { name: 'Kabul et' }).waitFor();
    await carol.scrollIntoViewIfNeeded();
    await alice.locator('.conversation-inbox-sidebar').getByText('2 sohbet • 0 tanesinde aktif ses var').waitFor();
    await shootBothSizes(alice, 'friends-tr');
    await expect(overflowingTexts(alice)).resolves.toEqual([]);
  });
});
