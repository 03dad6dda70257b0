// The client by keyboard and screen reader, in Debian's Chromium with real key
// presses: the main journey without a mouse, its presses counted, its controls
// named in English only; a focus ring on every kind of control; new messages,
// toasts and changes away from focus read out from live regions; focus back on
// the member card after the full profile and on the message a search hit
// leads to; the member menu's arrows through all of it; and less motion when
// the system asks for it.
import { fixtureCredentials, fixtureIds, socialFixtureIds } from '@quorvel/local-service';
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';

import { translateFor } from '../../web/core/i18n/translate';
import type { DictionaryKey } from '../../web/core/i18n/dictionary';
import { browserSuite, smallestSize } from './support/browserSuite';
import { channelRow } from './support/channelTree';
import { decodePng } from './support/pngImage';
import { saveScreenshot, screenshotBothSizes } from './support/screenshots';
import { screenshotPath } from './support/webClient';
import { callAs, postMessage, untilInHubGroup } from './support/serviceCalls';

const { welcome, general, random, lobby } = socialFixtureIds.channels;
const { alice } = fixtureIds.users;
const bobsCard = `.member-card[data-user-id="${fixtureIds.users.bob}"]`;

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
    const passed: string[] = [];
    for (let step = 1; step <= limit; step += 1) {
      await this.press(key);
      if (await focusMatches(this.page, selector)) return step;
      const now = await focused(this.page);
      passed.push(now.label || now.className);
    }
    throw new Error(`${selector} not reached in ${limit} presses of ${key}; passed ${JSON.stringify(passed)}`);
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
    await keys.tabTo('.server-dock [aria-label="Study Hall"]', 40);
    await keys.press('Enter');
    await page.locator('.workspace-center').getByRole('heading', { name: 'homework', exact: true }).waitFor();
    await keys.tabTo('.server-dock [aria-label="Quorvel Lounge"]', 5, 'Shift+Tab');
    await keys.press('Enter');
    await page.locator('.workspace-center').getByRole('heading', { name: 'welcome', exact: true }).waitFor();
    await tabToChannel(page, keys, 'general');
    await keys.press('Enter');
    await page.locator(`[data-channel-id="${general}"] ${rowSelector(bobsId)}`).waitFor({ timeout: 20_000 });
    await untilInHubGroup(suite.service, alice, `channel:${general}`);

    // From the channel list on to the composer, round the page (the dock, the
    // profile card, the members, the channel's header): the 76 messages on the
    // way are one stop, where they were hundreds.
    const toComposer = await keys.tabTo('.composer-input', 80);
    expect(toComposer, 'presses from the #general row to the composer').toBeLessThanOrEqual(40);

    // Send.
    await keys.type('Count me in.');
    await keys.press('Enter');
    const own = page.locator('.message-row.is-own', { hasText: 'Count me in.' });
    await own.waitFor();

    // Into the list, up to Bob's message, and reply from its bar.
    await keys.tabTo('.message-row', 4, 'Shift+Tab');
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
    await keys.tabTo('.message-row', 4, 'Shift+Tab');
    for (let step = 0; step < 10 && (await focused(page)).messageId !== bobsId; step += 1) await keys.press('ArrowUp');
    await keys.tabTo(`${rowSelector(bobsId)} [aria-label="Add reaction"]`, 8);
    await keys.press('Enter');
    // The emojis are one stop: focus is on the first, the arrows go through the grid to 👍.
    const picker = page.getByRole('listbox', { name: 'Unicode emoji selection' });
    await expect.poll(() => focused(page)).toMatchObject({ label: 'React with 😀' });
    await expect(picker.locator('[role="option"][tabindex="0"]').count()).resolves.toBe(1);
    await keys.press('ArrowRight', 20);
    await expect.poll(() => focused(page)).toMatchObject({ label: 'React with 👍' });
    await expect(picker.getByRole('option', { name: 'React with 👍', selected: true }).getAttribute('tabindex')).resolves.toBe('0');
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
    const settingsButton = '.profile-card .profile-tool-button[aria-label="Settings"]';
    expect(await keys.tabTo(settingsButton, 60)).toBeLessThan(60);
    await keys.press('Enter');
    const settings = page.getByRole('dialog', { name: 'Settings' });
    await settings.waitFor();
    await keys.press('Escape');
    await settings.waitFor({ state: 'detached' });
    await expect.poll(() => focusMatches(page, settingsButton)).toBe(true);

    // A member's menu from the keyboard's menu key on Bob's card; Escape closes it.
    await keys.tabTo(bobsCard, 80, 'Shift+Tab');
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
    await keys.tabTo('.profile-card .profile-tool-button[aria-label="Sign out"]', 20);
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

/** Pixels that differ between two screenshots of one box, as a share of the box. */
function changedShare(before: Buffer, after: Buffer): number {
  const [a, b] = [decodePng(before), decodePng(after)];
  let changed = 0;
  for (let i = 0; i < a.pixels.length; i += 4) {
    const delta = Math.abs(a.pixels[i]! - b.pixels[i]!) + Math.abs(a.pixels[i + 1]! - b.pixels[i + 1]!) + Math.abs(a.pixels[i + 2]! - b.pixels[i + 2]!);
    if (delta > 48) changed += 1;
  }
  return changed / (a.width * a.height);
}

describe('the focus ring', () => {
  it('shows on every kind of control, focused against blurred', async () => {
    await postMessage(suite.service, fixtureCredentials.bob, welcome, 'Notes at https://example.com/notes');
    const page = await aliceIn();
    await page.locator('.message-inline-link').first().waitFor();
    await page.mouse.move(1279, 799);
    // Every kind of control the workspace draws, by one example each.
    const kinds: Array<[string, string]> = [
      ['server button', '.server-dock-button'],
      ['dock action', '.server-dock-action'],
      ['server menu', '.channel-server-trigger'],
      ['sidebar tool', '.channel-toolbar-icon-button'],
      ['category row', '.channel-category-row'],
      ['text channel row', '.channel-row-shell:not(:has(.is-voice)) .channel-item:not(.is-active)'],
      ['voice channel row', '.channel-row-shell:has(.channel-item-icon.is-voice) .channel-item'],
      ['voice user row', '.voice-mini-user'],
      ['header action', '.center-panel-actions button'],
      ['search field', '.chat-search-field input'],
      ['message', '.message-row'],
      ['message avatar', '.message-avatar'],
      ['message author', '.message-author-button'],
      ['link in a message', '.message-inline-link'],
      ['composer', '.composer-input'],
      ['composer button', '.composer-tool-button'],
      ['composer attach', '.composer-attach'],
      ['member card', '.member-card'],
      ['notifications', '.notification-launcher-toggle'],
      ['profile card tool', '.profile-tool-button'],
    ];
    const unseen: string[] = [];
    for (const [kind, selector] of kinds) {
      const control = page.locator(selector).last();
      await control.waitFor({ timeout: 10_000 });
      await control.evaluate((element) => element.scrollIntoView({ block: 'nearest' }));
      const box = (await control.boundingBox())!;
      const clip = { x: Math.max(0, box.x - 6), y: Math.max(0, box.y - 6), width: box.width + 12, height: box.height + 12 };
      const blurred = await page.screenshot({ clip });
      // As a keyboard user reaches it: a key first, so the browser draws focus as keyboard focus.
      await page.keyboard.press('Shift');
      await control.focus();
      expect(await control.evaluate((element) => element.matches(':focus-visible')), `${kind} shows keyboard focus`).toBe(true);
      const name = `focus-${kind.replace(/ /g, '-')}`;
      const focusedShot = await page.screenshot({ clip, path: screenshotPath(name) });
      const share = changedShare(blurred, focusedShot);
      if (share < 0.04) unseen.push(`${kind}: ${(share * 100).toFixed(1)} %`);
      await control.evaluate((element) => (element as HTMLElement).blur());
    }
    expect(unseen, 'controls whose focus changes under 4 % of their box').toEqual([]);
  });
});

describe('screen readers hear', () => {
  it('new messages from others in the open channel, bounded; toasts from a region there from the start', async () => {
    const page = await aliceIn();
    const region = page.locator('[data-live-announcer]');
    // Both regions are on the page before anything is said; the history is not read out.
    await expect(region.getAttribute('aria-live')).resolves.toBe('polite');
    await expect(page.locator('[data-live-alerts][aria-live="assertive"]').textContent()).resolves.toBe('');
    await expect(region.textContent()).resolves.toBe('');
    await expect(page.getByRole('log', { name: 'Messages' }).count()).resolves.toBe(1);
    const said = () => region.locator('p').allTextContents();

    // A burst: three read, the rest summed up once it is over; the region keeps only the last few lines.
    for (let n = 1; n <= 6; n += 1) await postMessage(suite.service, fixtureCredentials.bob, welcome, `Burst ${n}`);
    await expect.poll(said, { timeout: 10_000 }).toEqual(['Bob: Burst 2', 'Bob: Burst 3', '3 more new messages']);
    // Once it is over, the next message is read at once: author and text, mentions by name, on one line.
    await postMessage(suite.service, fixtureCredentials.bob, welcome, 'Hello <@' + alice + '>, the\nquiz is at eight');
    await expect.poll(said).toEqual(['Bob: Burst 3', '3 more new messages', 'Bob: Hello @Alice, the quiz is at eight']);
    // Another channel, and Alice's own message, are not read.
    await postMessage(suite.service, fixtureCredentials.bob, general, 'Elsewhere');
    await page.locator('.composer-input').fill('My own words');
    await page.keyboard.press('Enter');
    await page.locator('.message-row.is-own', { hasText: 'My own words' }).waitFor();
    await postMessage(suite.service, fixtureCredentials.bob, welcome, 'Last one');
    await expect.poll(said, { timeout: 10_000 }).toEqual(['3 more new messages', 'Bob: Hello @Alice, the quiz is at eight', 'Bob: Last one']);
  });
});

describe('focus after the full profile', () => {
  it('goes back to the member card it was opened from', async () => {
    const page = await aliceIn();
    const keys = new Keys(page);
    await keys.tabTo(bobsCard, 120);
    await keys.press('Enter');
    await page.locator('.member-popout').waitFor();
    await keys.tabTo('.member-popout-avatar-button', 5);
    await keys.press('Enter');
    const profile = page.locator('.user-profile-shell');
    await profile.waitFor();
    await keys.press('Escape');
    await profile.waitFor({ state: 'detached' });
    await expect.poll(() => focusMatches(page, bobsCard)).toBe(true);
    await shot(page, 'member-card-after-profile-en-1280x800');
  });
});

describe('less motion', () => {
  it('turns animations and transitions off and makes a jump to a message one jump', async () => {
    const word = 'zephyrine';
    const target = await postMessage(suite.service, fixtureCredentials.bob, general, `The ${word} plan`);
    for (let n = 1; n <= 40; n += 1) await postMessage(suite.service, fixtureCredentials.carol, general, `Later line ${n}`);
    const page = await aliceIn();
    await page.emulateMedia({ reducedMotion: 'reduce' });
    const moving = () =>
      page.evaluate(() => {
        const seconds = (value: string) => Math.max(...value.split(',').map((part) => (part.trim().endsWith('ms') ? parseFloat(part) / 1000 : parseFloat(part))));
        const found: string[] = [];
        for (const element of document.querySelectorAll('*')) {
          for (const pseudo of [null, '::before', '::after']) {
            const style = getComputedStyle(element, pseudo);
            const animated = style.animationName !== 'none' && seconds(style.animationDuration) > 0.001;
            const transitioned = seconds(style.transitionDuration) > 0.001;
            if (animated || transitioned) found.push(`${element.className}${pseudo ?? ''}`);
          }
        }
        return found;
      });
    expect(await moving()).toEqual([]);

    await channelRow(page, 'general').locator('.channel-item').click();
    await page.locator(`[data-channel-id="${general}"] .message-row`).last().waitFor({ timeout: 20_000 });
    await page.getByPlaceholder('Search messages').fill(word);
    const hit = page.locator('.chat-tool-panel.is-search .chat-tool-item', { hasText: word });
    await hit.waitFor();
    // Every scroll position of the list from the click on, one per frame.
    await page.evaluate(() => {
      const list = document.querySelector('.message-stream')!;
      const probe = window as unknown as { __positions: number[]; __still: number };
      const seen: number[] = [];
      probe.__positions = seen;
      probe.__still = 0;
      const sample = () => {
        if (seen[seen.length - 1] !== list.scrollTop) {
          seen.push(list.scrollTop);
          probe.__still = 0;
        } else probe.__still += 1;
        requestAnimationFrame(sample);
      };
      sample();
    });
    await page.waitForFunction(() => (window as unknown as { __still: number }).__still > 20);
    await page.evaluate(() => {
      const probe = window as unknown as { __positions: number[] };
      probe.__positions.splice(0, probe.__positions.length - 1);
    });
    await hit.click();
    await page.locator(`${rowSelector(target)}.is-highlighted`).waitFor();
    // Until the list has come to rest.
    await page.waitForFunction(() => {
      const probe = window as unknown as { __positions: number[]; __still: number };
      return probe.__positions.length > 1 && probe.__still > 20;
    });
    const positions = await page.evaluate(() => (window as unknown as { __positions: number[] }).__positions);
    // From where it was: the panel closing moves the list once, then one jump to the
    // message, settled once as its rows are measured; a smooth scroll passes many more.
    expect(positions.length, `positions passed: ${positions.join(', ')}`).toBeLessThanOrEqual(4);
    await shot(page, 'jump-reduced-motion-en-1280x800');
  });
});

describe('the message list in Turkish at the smallest window', () => {
  it('is one stop: Tab lands on a message, the arrows move, Escape goes to the composer', async () => {
    const page = await suite.signedInPage(fixtureCredentials.alice, { locale: 'tr-TR', viewport: smallestSize });
    await page.locator(`[data-channel-id="${welcome}"] .message-row`).nth(1).waitFor({ timeout: 20_000 });
    const keys = new Keys(page);
    await keys.tabTo('.message-row', 40);
    const newest = (await focused(page)).messageId;
    expect(newest).toBe(await page.locator('.message-row').last().getAttribute('data-message-id'));
    await keys.press('ArrowUp');
    await expect.poll(async () => (await focused(page)).messageId).toBe(await page.locator('.message-row').nth(-2).getAttribute('data-message-id'));
    await expect(page.getByRole('log', { name: 'Mesajlar' }).count()).resolves.toBe(1);
    await shot(page, 'message-focused-tr-900x600');
    await keys.press('Escape');
    await expect.poll(() => focusMatches(page, '.composer-input')).toBe(true);
    await shot(page, 'composer-focused-tr-900x600');
  });
});

describe('a focused message the wheel scrolls far away', () => {
  it('leaves focus in the list, and the arrows go on from a message on screen', async () => {
    const page = await aliceIn();
    await channelRow(page, 'general').click();
    const list = page.getByRole('log', { name: 'Messages' });
    await page.locator(`[data-channel-id="${general}"] .message-row`).nth(5).waitFor({ timeout: 20_000 });
    const keys = new Keys(page);
    await page.locator('.composer-input').focus();
    await keys.tabTo('.message-row', 10, 'Shift+Tab');
    await keys.press('ArrowUp');
    const first = (await focused(page)).messageId;
    expect(first).not.toBeNull();

    // The wheel takes the view far up, until the focused row leaves the page.
    const box = (await list.boundingBox())!;
    await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
    await expect
      .poll(
        async () => {
          await page.mouse.wheel(0, -1_500);
          return page.locator(rowSelector(first!)).count();
        },
        { timeout: 20_000, interval: 300 },
      )
      .toBe(0);
    await expect.poll(() => focusMatches(page, '[role="log"]')).toBe(true);
    await shot(page, 'list-focused-after-wheel-en-1280x800');

    await keys.press('ArrowUp');
    const now = await focused(page);
    expect(now.messageId).not.toBeNull();
    const onScreen = await page.evaluate((id) => {
      const row = document.querySelector(`.message-row[data-message-id="${id}"]`)!.getBoundingClientRect();
      const view = document.querySelector('[role="log"]')!.getBoundingClientRect();
      return row.bottom > view.top && row.top < view.bottom;
    }, now.messageId);
    expect(onScreen).toBe(true);
  });
});

describe('a search hit taken by keyboard', () => {
  it.each([
    ['en', 'en-US'],
    ['tr', 'tr-TR'],
  ] as const)('puts focus on the highlighted message, in the list, in %s', async (language, locale) => {
    const say = (key: DictionaryKey) => translateFor(language, key);
    const page = await aliceIn(locale);
    await channelRow(page, 'general').click();
    await page.locator(`[data-channel-id="${general}"] .message-row`).nth(5).waitFor({ timeout: 20_000 });
    const keys = new Keys(page);
    await page.getByRole('searchbox', { name: say('chat.search.placeholder') }).focus();
    await keys.type('Message 3');
    await keys.press('Enter');
    const hits = page.locator('.chat-tool-panel.is-search .chat-tool-item');
    await hits.first().waitFor();
    // The hits come right after the search field and the header's buttons, before the list and the composer.
    expect(await keys.tabTo('.chat-tool-panel.is-search .chat-tool-item', 6)).toBeLessThanOrEqual(5);
    await keys.press('Enter');
    const highlighted = page.locator('.message-row.is-highlighted');
    await highlighted.waitFor();
    const id = await highlighted.getAttribute('data-message-id');
    await expect.poll(async () => (await focused(page)).messageId).toBe(id);
    // A resize moves the list: the focused message is brought back into view for the picture.
    await screenshotBothSizes(page, `keyboard-search-hit-focused-${language}`, {
      open: () => page.evaluate(() => document.activeElement?.scrollIntoView({ block: 'center' })),
    });
    // The list goes on from there: the next Tab is the message's own first control, not the server menu.
    await keys.press('Tab');
    await expect.poll(() => page.evaluate((message) => !!document.activeElement?.closest(`.message-row[data-message-id="${message}"]`), id)).toBe(true);
  });
});

describe('toasts', () => {
  it('are read without their icon: an error assertively, the rest politely', async () => {
    const page = await aliceIn();
    const [polite, assertive] = [page.locator('[data-live-announcer]'), page.locator('[data-live-alerts]')];
    await expect(assertive.getAttribute('aria-live')).resolves.toBe('assertive');
    // A send the service refuses.
    suite.service.control.failNext({ method: 'POST', path: `/api/channels/${welcome}/messages`, status: 500 });
    await page.locator('.composer-input').fill('This will not go');
    await page.keyboard.press('Enter');
    const failed = page.locator('.toast-card.is-error');
    await failed.waitFor();
    await expect(failed.ariaSnapshot()).resolves.not.toContain('!');
    await expect.poll(() => assertive.locator('p').allTextContents()).toEqual(['The message could not be sent']);
    // Pinning a message says so politely.
    const row = page.locator('.message-row').first();
    await row.hover();
    await row.getByRole('button', { name: 'Pin message', exact: true }).click();
    await page.locator('.toast-card.is-success').waitFor();
    await expect.poll(() => polite.locator('p').allTextContents()).toEqual(['Message pinned']);
    await expect(assertive.locator('p').allTextContents()).resolves.toEqual(['The message could not be sent']);
  });
});

describe('changes away from focus', () => {
  it('are said once each: someone joining and leaving the voice room, a mention elsewhere, a friend request', async () => {
    const page = await aliceIn();
    const region = page.locator('[data-live-announcer]');
    const said = () => region.locator('p').allTextContents();
    await channelRow(page, 'Lobby').locator('.channel-item').click();
    await page.locator('.profile-voice-leave-button').waitFor({ timeout: 20_000 });

    expect((await callAs(suite.service, fixtureCredentials.carol, 'POST', `/api/channels/${lobby}/voice/join`)).status).toBe(200);
    await expect.poll(said).toEqual(['Carol joined your voice channel']);
    expect((await callAs(suite.service, fixtureCredentials.carol, 'POST', `/api/channels/${lobby}/voice/leave`)).status).toBeLessThan(300);
    await expect.poll(said).toEqual(['Carol joined your voice channel', 'Carol left your voice channel']);

    // Alice reads #welcome; Bob mentions her in #random.
    await postMessage(suite.service, fixtureCredentials.bob, random, `<@${alice}> the slides are up`);
    await expect.poll(said).toEqual(['Carol joined your voice channel', 'Carol left your voice channel', 'Bob mentioned you in #random']);

    // Dave, whose request from Alice she takes back, asks her himself.
    expect((await callAs(suite.service, fixtureCredentials.alice, 'DELETE', `/api/friends/requests/${socialFixtureIds.friendships.aliceToDave}`)).status).toBeLessThan(300);
    expect((await callAs(suite.service, fixtureCredentials.dave, 'POST', '/api/friends/requests', { targetUserId: alice })).status).toBeLessThan(300);
    await expect.poll(said).toEqual(['Carol left your voice channel', 'Bob mentioned you in #random', 'Dave sent you a friend request']);
  });
});

describe('the member menu', () => {
  it('moves with the arrows through every item, the volume included, from the menu key on a card', async () => {
    const page = await aliceIn();
    const keys = new Keys(page);
    await keys.tabTo(bobsCard, 120);
    await keys.press('Shift+F10');
    const menu = page.getByRole('menu', { name: 'Bob' });
    await menu.waitFor();
    // The menu's own items (a submenu's are its own level), in order.
    const ownItems = () =>
      menu.evaluate((root) =>
        [...root.querySelectorAll('[role^="menuitem"]')].filter((item) => item.parentElement?.closest('[role="menu"]') === root).map((item) => item.textContent?.trim() ?? ''),
      );
    const items = await ownItems();
    expect(items.length).toBeGreaterThan(8);
    const current = () =>
      menu.evaluate((root) => {
        const item = document.activeElement?.closest('[role^="menuitem"]');
        return item && root.contains(item) ? (item.textContent?.trim() ?? '') : null;
      });
    /** From the first item, one ArrowDown a step: every item in turn, then the first again. */
    const walkDown = async (expected: string[]) => {
      await expect.poll(current).toBe(expected[0]);
      const reached: Array<string | null> = [];
      for (let step = 1; step <= expected.length; step += 1) {
        await keys.press('ArrowDown');
        reached.push(await current());
      }
      expect(reached).toEqual([...expected.slice(1), expected[0]]);
    };
    await walkDown(items);
    // The roles' submenu shows only when opened, and its item says so: an
    // arrow onto the item opens nothing; the right arrow opens it and goes in,
    // the left arrow and Escape close it and come back to the item.
    const roles = menu.getByRole('menuitem', { name: 'Manage roles' });
    const rolesMenu = menu.locator('[role="menu"][aria-label="Manage roles"]');
    const submenuState = async () => ({
      expanded: await roles.getAttribute('aria-expanded'),
      shown: await rolesMenu.isVisible(),
      focusInside: await rolesMenu.evaluate((submenu) => submenu.contains(document.activeElement)),
      onItem: await roles.evaluate((item) => item === document.activeElement),
    });
    const closed = { expanded: 'false', shown: false, focusInside: false, onItem: true };
    const opened = { expanded: 'true', shown: true, focusInside: true, onItem: false };
    await expect.poll(submenuState).toEqual(closed);
    await keys.press('ArrowRight');
    await expect.poll(submenuState).toEqual(opened);
    await shot(page, 'member-menu-roles-open-en-1280x800');
    await keys.press('ArrowLeft');
    await expect.poll(submenuState).toEqual(closed);
    await keys.press('Enter');
    await expect.poll(submenuState).toEqual(opened);
    await keys.press('Escape');
    await expect.poll(submenuState).toEqual(closed);
    // Tab out of the open submenu: it closes as focus leaves, and says so.
    await keys.press('ArrowRight');
    await expect.poll(submenuState).toEqual(opened);
    for (let step = 0; step < 20 && (await submenuState()).focusInside; step += 1) await keys.press('Tab');
    await expect.poll(submenuState).toEqual({ ...closed, onItem: false });
    await roles.focus();
    await expect.poll(submenuState).toEqual(closed);
    await keys.press('Escape');
    await menu.waitFor({ state: 'detached' });

    // Bob blocked from the menu, its item reads "Remove block", and the arrows still go on past it.
    await page.locator(bobsCard).focus();
    await keys.press('Shift+F10');
    await menu.waitFor();
    for (let step = 0; step < items.length && (await current()) !== 'Block'; step += 1) await keys.press('ArrowDown');
    await keys.press('Enter');
    await menu.waitFor({ state: 'detached' });
    await page.locator(bobsCard).focus();
    await keys.press('Shift+F10');
    await menu.waitFor();
    const blockedItems = items.map((item) => (item === 'Block' ? 'Remove block' : item));
    await expect.poll(ownItems).toEqual(blockedItems);
    await walkDown(blockedItems);
    await keys.press('Escape');
    await menu.waitFor({ state: 'detached' });

    // The presence menu is named.
    await page.locator('.profile-card .profile-presence-button').click();
    await page.getByRole('menu', { name: 'Status' }).waitFor();
  });
});
