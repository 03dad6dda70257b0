// axe-core (WCAG 2.1 A and AA) over every screen of the client in Debian's
// Chromium against the local service, in English and Turkish, at 1280 x 800
// and at the 900 x 600 minimum: the sign-in and registration forms, then one
// signed-in session per language that opens each state in turn (channel,
// members, cards, menus, pickers, dialogs, settings tabs, voice, the home
// screen's friends and conversations) and runs the rules there. No state may
// have a serious or critical violation, and no rule is left out anywhere.
// Texts axe cannot decide (over gradients, on small fills) are measured on the
// pixels; the English interface may hold no Turkish name, tooltip, placeholder
// or shown text. A screenshot per state and size; the findings in axe-<language>.json.
import { writeFileSync } from 'node:fs';

import { fixtureCredentials, fixtureIds, socialFixtureIds } from '@quorvel/local-service';
import type { Locator, Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';

import { translateFor } from '../../web/core/i18n/translate';
import type { DictionaryKey } from '../../web/core/i18n/dictionary';
import { axeViolations, blocking, installAxe, type AxeFinding } from './support/axe';
import { fullSize, smallestSize, browserSuite, type Size } from './support/browserSuite';
import { channelRow, openChannel, sidebar } from './support/channelTree';
import { worstTextContrast } from './support/contrast';
import { saveScreenshot } from './support/screenshots';
import { postMessage } from './support/serviceCalls';
import { screenshotPath, submitSignIn } from './support/webClient';

const { bob } = fixtureIds.users;
const { general, lobby } = socialFixtureIds.channels;

// The e2e build's in-page media client stands in for a media server, so the voice stage shows.
const suite = browserSuite({
  mode: 'e2e',
  chromiumArgs: ['--use-fake-ui-for-media-stream', '--use-fake-device-for-media-stream'],
});

type Language = 'en' | 'tr';

interface State {
  name: string;
  /** Shows the state; the page is left where the previous state's `close` left it. */
  open: (page: Page, say: (key: DictionaryKey) => string) => Promise<void>;
  /** Puts away what `open` showed. */
  close?: (page: Page) => Promise<void>;
  /** Texts over gradients, pictures or small fills, which axe leaves undecided: measured on the pixels. */
  contrast?: string[];
}

// WCAG AA for normal text; the badges' 10-11 px bold counts as normal.
const minimumContrast = 4.5;

const dialog = (page: Page) => page.getByRole('dialog').last();
const escape = async (page: Page, gone: Locator) => {
  await page.keyboard.press('Escape');
  await gone.waitFor({ state: 'detached' });
};
const bobsCard = (page: Page) => page.locator(`.members-panel .member-card[data-user-id="${bob}"]`);
// Bob's message with a link, the newest of #general: it is reacted to, reported and its link opened.
let linkMessage = '';
const linkRow = (page: Page) => page.locator(`.message-row[data-message-id="${linkMessage}"]`);

async function serverMenu(page: Page, item: string) {
  await sidebar(page).locator('.channel-server-trigger').click();
  await page.getByRole('menuitem', { name: item }).click();
}

/** Each tab of the open settings dialog as a state of its own. */
function settingsTabs(prefix: string, count: number, openDialog: State['open'], contrast: Record<number, string[]> = {}): State[] {
  return Array.from({ length: count }, (_, index) => ({
    name: `${prefix}-tab-${index + 1}`,
    contrast: contrast[index],
    open: async (page, say) => {
      if (index === 0) await openDialog(page, say);
      const tab = dialog(page).locator('.settings-nav-button').nth(index);
      await tab.click();
      await tab.and(page.locator('.is-active')).waitFor();
    },
    close: index === count - 1 ? (page) => escape(page, page.locator('.modal-shell')) : undefined,
  }));
}

const signedOutStates: State[] = [
  { name: 'sign-in', open: (page) => page.locator('.auth-layout form input[type=password]').waitFor() },
  {
    name: 'registration',
    open: async (page, say) => {
      await page.getByRole('button', { name: say('login.switch.registerAction') }).click();
      await page.locator('.auth-layout form input[type=email]').waitFor();
    },
    close: async (page) => {
      await page.reload();
    },
  },
];

const signedInStates: State[] = [
  { name: 'channel', open: (page) => openChannel(page, 'general', general), contrast: ['.server-dock-badge', '.notification-launcher-toggle-count'] },
  { name: 'members-panel', open: (page) => bobsCard(page).waitFor() },
  {
    name: 'member-popout',
    open: async (page) => {
      await bobsCard(page).click();
      await page.locator('.member-popout').waitFor();
    },
  },
  {
    name: 'member-profile',
    open: async (page, say) => {
      await page.locator('.member-popout').getByRole('button', { name: say('members.popout.fullProfile') }).click();
      await page.locator('.user-profile-shell .user-profile-badge').first().waitFor();
    },
    close: (page) => escape(page, page.locator('.user-profile-shell')),
  },
  {
    name: 'member-menu',
    open: async (page) => {
      await bobsCard(page).click({ button: 'right' });
      await page.locator('.member-context-menu').waitFor();
    },
  },
  {
    name: 'member-submenu',
    open: async (page, say) => {
      await page.locator('.member-context-menu .member-context-manage', { hasText: say('moderation.menu.manageRoles') }).hover();
      await page.locator('.member-context-menu .member-role-submenu').first().waitFor();
    },
    close: (page) => escape(page, page.locator('.member-context-menu')),
  },
  {
    name: 'reaction-picker',
    open: async (page, say) => {
      const row = linkRow(page);
      await row.hover();
      await row.getByRole('button', { name: say('chat.action.react'), exact: true }).click();
      await page.locator('.reaction-picker-popover').waitFor();
    },
    close: (page) => escape(page, page.locator('.reaction-picker-popover')),
  },
  {
    name: 'report-dialog',
    open: async (page, say) => {
      const row = linkRow(page);
      await row.hover();
      await row.getByRole('button', { name: say('chat.action.report'), exact: true }).click();
      await dialog(page).locator('textarea').waitFor();
    },
    close: (page) => escape(page, page.locator('.modal-shell')),
  },
  {
    name: 'link-confirmation',
    open: async (page) => {
      await linkRow(page).locator('a.message-inline-link').click();
      await page.locator('.external-link-modal').waitFor();
    },
    close: (page) => escape(page, page.locator('.external-link-modal')),
  },
  {
    name: 'presence-menu',
    open: async (page) => {
      await page.locator('.profile-card .profile-presence-button').click();
      await page.locator('.profile-presence-menu').waitFor();
    },
    close: (page) => escape(page, page.locator('.profile-presence-menu')),
  },
  ...settingsTabs('user-settings', 4, async (page, say) => {
    await page.locator('.profile-card').getByRole('button', { name: say('voice.card.settings'), exact: true }).click();
    await dialog(page).locator('.settings-nav-button').first().waitFor();
  }),
  ...settingsTabs(
    'server-settings',
    7,
    async (page, say) => {
      await serverMenu(page, say('channelSidebar.serverMenu.settings'));
      await dialog(page).locator('.settings-nav-button').first().waitFor();
    },
    // The banner preview of the general tab.
    { 0: ['.server-media-banner-copy .section-kicker', '.server-media-banner-name', '.server-media-banner-copy > span:last-child'] },
  ),
  {
    name: 'channel-create',
    open: async (page, say) => {
      await serverMenu(page, say('channelSidebar.serverMenu.createChannel'));
      await dialog(page).locator('input').first().waitFor();
    },
    close: (page) => escape(page, page.locator('.modal-shell')),
  },
  {
    name: 'channel-settings',
    open: async (page, say) => {
      await channelRow(page, 'random').locator('.channel-item').click({ button: 'right' });
      await page.getByRole('menuitem', { name: say('common.settings') }).click();
      await dialog(page).locator('input').first().waitFor();
    },
    close: (page) => escape(page, page.locator('.modal-shell')),
  },
  {
    name: 'invite',
    open: async (page, say) => {
      await serverMenu(page, say('channelSidebar.serverMenu.invite'));
      await page.locator('.invite-modal-code').waitFor();
    },
    close: (page) => escape(page, page.locator('.modal-shell')),
  },
  {
    name: 'notification-centre',
    open: async (page) => {
      await page.locator('.notification-launcher-toggle').click();
      await page.locator('.notification-center-backdrop').waitFor();
    },
    close: (page) => escape(page, page.locator('.notification-center-backdrop')),
  },
  {
    name: 'voice-stage',
    open: async (page) => {
      await channelRow(page, 'Lobby').locator('.channel-item').click();
      await page.locator(`.voice-panel[data-channel-id="${lobby}"] .voice-stage`).waitFor();
    },
    close: async (page) => {
      await page.locator('.voice-leave-button').click();
      await page.locator('.voice-stage').waitFor({ state: 'detached' });
    },
  },
  {
    name: 'friends',
    open: async (page) => {
      await page.locator('.server-dock-button.is-home').click();
      await page.locator('.friends-requests-panel').waitFor();
    },
  },
  {
    name: 'direct-conversation',
    open: async (page) => {
      await page.locator('.conversation-inbox-item').filter({ hasText: 'Bob' }).first().click();
      await page.locator('.conversation-center-panel .friend-message-row').first().waitFor();
    },
  },
  {
    name: 'group-conversation',
    open: async (page) => {
      await page.locator('.conversation-inbox-item').filter({ hasText: 'Weekend plans' }).click();
      await page.locator('.conversation-center-panel .panel-chip').first().waitFor();
    },
    close: async (page) => {
      await page.locator('nav.server-dock .server-dock-button:not(.is-home)').first().click();
      await page.locator('.channel-tree .channel-item').first().waitFor();
    },
  },
];

// Proper names, the same in every language: the language menu offers Turkish under its own name.
const properNames = ['Türkçe'];

/**
 * Texts of the English interface that are Turkish (by their letters): names,
 * tooltips, placeholders and the text shown. None may be.
 */
async function turkishTexts(page: Page): Promise<AxeFinding[]> {
  const texts = await page.evaluate(() => [
    ...[...document.querySelectorAll('[aria-label], [title], [placeholder]')].flatMap((element) =>
      ['aria-label', 'title', 'placeholder'].map((attribute) => element.getAttribute(attribute) ?? ''),
    ),
    ...document.body.innerText.split('\n'),
  ]);
  const turkish = texts.map((text) => text.trim()).filter((text) => /[çğıöşüÇĞİÖŞÜ]/.test(text) && !properNames.includes(text));
  return [...new Set(turkish)].map((text) => ({ rule: 'turkish-text-in-english', impact: 'serious', help: text, nodes: [] }));
}

interface Outcome {
  state: string;
  findings: AxeFinding[];
}

async function walk(page: Page, language: Language, size: Size, states: State[], outcomes: Outcome[]) {
  const say = (key: DictionaryKey) => translateFor(language, key);
  await page.setViewportSize(size);
  for (const state of states) {
    const name = `${state.name}-${language}-${size.width}x${size.height}`;
    await state.open(page, say);
    const findings = await axeViolations(page);
    for (const selector of state.contrast ?? []) {
      const ratio = await worstTextContrast(page.locator(selector).first());
      if (ratio < minimumContrast) findings.push({ rule: 'text-contrast', impact: 'serious', help: `${ratio.toFixed(2)}:1`, nodes: [{ target: selector, summary: '' }] });
    }
    if (language === 'en') findings.push(...(await turkishTexts(page)));
    outcomes.push({ state: name, findings });
    await saveScreenshot(page, `accessibility/${name}`);
    await state.close?.(page);
  }
}

describe('accessibility of every screen', () => {
  it.each([
    ['en', 'en-US'],
    ['tr', 'tr-TR'],
  ] as const)('has no serious or critical axe violation in %s at both window sizes', async (language, locale) => {
    const page = await suite.newPage({ locale });
    await installAxe(page.context());
    linkMessage = await postMessage(suite.service, fixtureCredentials.bob, general, 'The notes are at https://example.com/notes (read them first).');
    await page.goto(suite.client.origin);
    const outcomes: Outcome[] = [];
    try {
      for (const size of [fullSize, smallestSize]) await walk(page, language, size, signedOutStates, outcomes);
      await submitSignIn(page, fixtureCredentials.alice);
      await page.locator('.channel-tree .channel-item').first().waitFor();
      for (const size of [fullSize, smallestSize]) await walk(page, language, size, signedInStates, outcomes);
    } finally {
      writeFileSync(screenshotPath(`accessibility/axe-${language}`).replace(/\.png$/, '.json'), JSON.stringify(outcomes, null, 1));
    }
    const failing = outcomes.flatMap(({ state, findings }) =>
      blocking(findings).map((finding) => `${state}: ${finding.rule} (${finding.impact}: ${finding.help}) ${finding.nodes.map((node) => node.target).join(', ')}`),
    );
    expect(failing).toEqual([]);
  }, 300_000);
});
