// Conversations in a real browser against the local service, with three people
// signed in at once: alice writes to carol for the first time (a draft), the
// first message creates their direct conversation and reaches carol live; alice
// adds bob, which turns it into a group; a server invite sent to carol shows as
// a card whose "Join" turns into "Open". Screenshots of the conversation panel,
// the member picker and an invite card, in English and Turkish at 1280x800 and
// 900x600, go to .test-results/screenshots/conversations-*.png.
import { fixtureCredentials, fixtureIds, socialFixtureIds } from '@quorvel/local-service';
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';

import { browserSuite, type Size } from './support/browserSuite';
import { expectOverlayOnTop } from './support/overlay';
import { overflowingTextsIn, screenshotBothSizes } from './support/screenshots';
import { callAs, untilHubAnswers } from './support/serviceCalls';

const suite = browserSuite();

type Who = 'alice' | 'bob' | 'carol';
type Locale = 'en-US' | 'tr-TR';

async function openFriendsWorkspace(who: Who, locale: Locale = 'en-US'): Promise<Page> {
  const page = await suite.signedInPage(fixtureCredentials[who], { locale });
  await page.locator('.workspace-bottom-rail button.is-home').click();
  await page.locator('.conversation-center-panel').waitFor();
  await untilHubAnswers(suite.service, fixtureIds.users[who]);
  return page;
}

async function api(who: Who, method: string, path: string, body?: unknown): Promise<unknown> {
  const answer = await callAs(suite.service, fixtureCredentials[who], method, path, body);
  if (!answer.ok) throw new Error(`${method} ${path}: ${answer.status}`);
  return answer.status === 204 ? null : answer.json();
}

/** Carol asked alice to be friends in the demo; alice accepts. */
const befriendCarol = () => api('alice', 'POST', `/api/friends/requests/${socialFixtureIds.friendships.carolToAlice}/accept`);
/** Alice sends carol an invite to Study Hall, which carol is not in. */
const inviteCarol = () => api('alice', 'POST', `/api/servers/${fixtureIds.servers.studyHall}/invites/direct-messages`, { targetUserId: fixtureIds.users.carol });

/** No text of the conversation panel or an open dialog runs past its box (a text field scrolls its own). */
const overflowingTexts = (page: Page) => overflowingTextsIn(page, '.conversation-center-panel *:not(textarea), .modal-shell *:not(textarea)');

const inboxItem = (page: Page, text: string) => page.locator('.conversation-inbox-item').filter({ hasText: text });
const panel = (page: Page) => page.locator('.conversation-center-panel');
const toast = (page: Page, text: string) => page.locator('.toast-message').filter({ hasText: text });

/** A group name of the longest kind the service takes. */
const longGroupName = 'Lake house weekend with the whole crew, two dogs and a car ride!';

/** How the friends workspace reads at one size: what would look unfinished, measured. */
function workspaceLayout(page: Page) {
  return page.evaluate(() => {
    const box = (selector: string) => document.querySelector(selector)?.getBoundingClientRect() ?? null;
    const title = document.querySelector<HTMLElement>('.conversation-center-panel .center-panel-title')!;
    const composer = document.querySelector<HTMLElement>('.friends-chat-composer .composer-input')!;
    const grid = document.querySelector<HTMLElement>('.workspace-grid')!;
    const cutTitles = [...document.querySelectorAll<HTMLElement>('.conversation-inbox-item .member-name')]
      .filter((name) => name.scrollWidth > name.clientWidth + 1)
      .map((name) => name.textContent);
    return {
      titleLines: Math.round(title.getBoundingClientRect().height / parseFloat(getComputedStyle(title).fontSize) / 1.2),
      placeholderWraps: getComputedStyle(composer, '::placeholder').whiteSpace !== 'nowrap',
      streamHeight: box('.friends-chat-stream')?.height ?? 0,
      gridScrolls: grid.scrollHeight - grid.clientHeight,
      friendsPanel: box('.friends-requests-panel'),
      rail: box('.workspace-bottom-rail'),
      cutTitles,
    };
  });
}

async function expectFinishedLayout(page: Page, { width, height }: Size, shortTitles: string[]): Promise<void> {
  const layout = await workspaceLayout(page);
  const at = `at ${width}x${height}`;
  expect(layout.titleLines, `the header title is one line ${at}`).toBe(1);
  expect(layout.placeholderWraps, `the composer placeholder stays one line ${at}`).toBe(false);
  // Room for two message rows at the smallest size.
  expect(layout.streamHeight, `the message list keeps a usable height ${at}`).toBeGreaterThanOrEqual(height === 600 ? 160 : 240);
  expect(layout.gridScrolls, `nothing scrolls behind the rail ${at}`).toBeLessThanOrEqual(1);
  // The friends panel is the right column, wholly above the rail.
  expect(layout.friendsPanel!.right).toBeLessThanOrEqual(width);
  expect(layout.friendsPanel!.bottom).toBeLessThanOrEqual(layout.rail!.top);
  expect(layout.cutTitles.filter((title) => shortTitles.includes(title ?? '')), `short inbox titles are whole ${at}`).toEqual([]);
}

describe('conversations with three people signed in', () => {
  it('creates the conversation with the first message, turns it into a group, and joins a server through an invite card', async () => {
    await befriendCarol();
    const [alice, carol, bob] = await Promise.all([openFriendsWorkspace('alice'), openFriendsWorkspace('carol'), openFriendsWorkspace('bob')]);

    // A draft: alice has no conversation with carol yet.
    await alice.getByRole('searchbox', { name: 'Search users' }).fill('car');
    await alice.locator('.friend-request-user-card').filter({ hasText: '@carol' }).getByRole('button', { name: 'Send message' }).click();
    const composer = panel(alice).getByRole('textbox', { name: 'Start a chat with @carol' });
    await composer.fill('Hello Carol, first message here');
    await composer.press('Enter');
    await panel(alice).locator('.friend-message-row.is-self').filter({ hasText: 'Hello Carol, first message here' }).waitFor();
    await expect(panel(alice).locator('.friend-message-row').count()).resolves.toBe(1);

    // Carol's inbox learns of it live; she opens it, and the next message arrives in her panel.
    await inboxItem(carol, 'Hello Carol, first message here').click();
    await panel(carol).locator('.friend-message-row').filter({ hasText: 'Hello Carol, first message here' }).waitFor();
    await panel(alice).getByRole('textbox', { name: 'Send a message to @carol' }).fill('Are you there?');
    await panel(alice).getByRole('button', { name: 'Send message' }).click();
    await panel(carol).locator('.friend-message-row').filter({ hasText: 'Are you there?' }).waitFor();
    await panel(alice).locator('.friend-message-row').filter({ hasText: 'Are you there?' }).waitFor();
    await screenshotBothSizes(alice, 'conversations-panel-en');
    await expect(overflowingTexts(alice)).resolves.toEqual([]);

    // The reaction picker of the newest message stands on the page, inside the window.
    const newest = panel(alice).locator('.friend-message-row').filter({ hasText: 'Are you there?' });
    const emojiPicker = alice.locator('.reaction-picker-popover');
    await screenshotBothSizes(alice, 'conversations-reaction-picker-en', {
      settle: 150,
      open: async () => {
        if ((await emojiPicker.count()) === 0) await newest.locator('.message-reaction-add-button').click();
      },
      after: ({ width, height }) => expectOverlayOnTop(emojiPicker, `the reaction picker of the newest message at ${width}x${height}`),
    });
    await alice.keyboard.press('Escape');

    // Alice adds bob: the direct conversation becomes a group.
    await panel(alice).getByRole('button', { name: 'Add people' }).click();
    const picker = alice.getByRole('dialog', { name: 'Convert direct chat to a group' });
    await picker.locator('.conversation-member-picker-item').filter({ hasText: 'Bob' }).click();
    await picker.getByText('1 person selected').waitFor();
    await screenshotBothSizes(alice, 'conversations-picker-en', { after: ({ width, height }) => expectOverlayOnTop(picker, `the member picker at ${width}x${height}`) });
    await expect(overflowingTexts(alice)).resolves.toEqual([]);
    await picker.getByRole('button', { name: 'Create group' }).click();
    await toast(alice, 'The direct conversation was converted into a group').waitFor();
    await expect(picker.count()).resolves.toBe(0);
    await panel(alice).locator('.panel-chip').filter({ hasText: /^Group$/ }).waitFor();
    await panel(alice).locator('.friend-shared-pill').filter({ hasText: 'Bob' }).waitFor();
    // Carol, who has it open, sees the group; bob finds it in his inbox with its history.
    await panel(carol).locator('.panel-chip').filter({ hasText: /^Group$/ }).waitFor();
    await inboxItem(bob, 'Are you there?').click();
    await panel(bob).locator('.friend-message-row').filter({ hasText: 'Hello Carol, first message here' }).waitFor();

    // An invite to Study Hall reaches carol as a card in her direct conversation with alice.
    await inviteCarol();
    await inboxItem(carol, 'Direct').filter({ hasText: 'Alice' }).first().click();
    const card = panel(carol).locator('.dm-invite-card');
    await card.getByRole('button', { name: 'Join' }).waitFor();
    await card.getByText('Study Hall').waitFor();
    await screenshotBothSizes(carol, 'conversations-invite-en', { open: () => card.scrollIntoViewIfNeeded() });
    await card.getByRole('button', { name: 'Join' }).click();
    // Joining opens the server; back home, the same card offers to open it.
    await toast(carol, 'Invite accepted').waitFor();
    await carol.locator('.workspace-bottom-rail button.is-home').click();
    await inboxItem(carol, 'Direct').filter({ hasText: 'Alice' }).first().click();
    await card.getByRole('button', { name: 'Open' }).waitFor();
    await expect(card.getByRole('button', { name: 'Join' }).count()).resolves.toBe(0);
  }, 150_000);

  it.each([
    ['en', 'en-US'],
    ['tr', 'tr-TR'],
  ] as const)('a long group name reads as finished at both sizes in %s', async (language, locale) => {
    await befriendCarol();
    await api('alice', 'POST', '/api/conversations/group', { memberUserIds: [fixtureIds.users.bob, fixtureIds.users.carol], name: longGroupName });
    const alice = await openFriendsWorkspace('alice', locale);
    await inboxItem(alice, longGroupName).click();
    await panel(alice).locator('.center-panel-title').filter({ hasText: longGroupName }).waitFor();
    await screenshotBothSizes(alice, `conversations-long-name-${language}`, {
      // The narrowest inbox gives a title its own line, about ten letters wide.
      after: (size) => expectFinishedLayout(alice, size, size.width === 900 ? ['Bob'] : ['Weekend plans', 'Bob']),
    });
  }, 60_000);

  it('reads well in Turkish: the panel, the member picker and an invite card', async () => {
    await befriendCarol();
    await inviteCarol();
    const [alice, carol] = await Promise.all([openFriendsWorkspace('alice', 'tr-TR'), openFriendsWorkspace('carol', 'tr-TR')]);

    await inboxItem(alice, 'Bob').filter({ hasText: 'Direkt' }).first().click();
    await panel(alice).locator('.friend-message-row').first().waitFor();
    await screenshotBothSizes(alice, 'conversations-panel-tr');
    await expect(overflowingTexts(alice)).resolves.toEqual([]);
    await panel(alice).getByRole('button', { name: 'Kişi ekle' }).click();
    const picker = alice.getByRole('dialog', { name: 'Direkt sohbeti gruba dönüştür' });
    await picker.locator('.conversation-member-picker-item').first().click();
    await screenshotBothSizes(alice, 'conversations-picker-tr', { after: ({ width, height }) => expectOverlayOnTop(picker, `the member picker at ${width}x${height}`) });
    await expect(overflowingTexts(alice)).resolves.toEqual([]);

    await inboxItem(carol, 'Alice').first().click();
    const card = panel(carol).locator('.dm-invite-card');
    await card.getByRole('button', { name: 'Katıl' }).waitFor();
    await screenshotBothSizes(carol, 'conversations-invite-tr', { open: () => card.scrollIntoViewIfNeeded() });
  }, 120_000);
});
