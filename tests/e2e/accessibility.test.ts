// axe-core (WCAG 2.1 A and AA) over every screen of the client in Debian's
// Chromium against the local service, in English and Turkish, at 1280 x 800
// and at the 900 x 600 minimum: the update gate, the sign-in and registration
// forms, then one signed-in session per language that opens each state in
// turn (channel, members, cards, menus, pickers, dialogs, side panels,
// settings tabs, voice and a screen share, the home screen's friends and
// conversations) and runs the rules there. No state may have a serious or
// critical violation, and no rule is left out anywhere. The states come from
// one list, and every dialog, menu, popover and panel the client names
// (web/core/ui/surfaces.ts) must be shown by one of them: a surface the walk
// never opens, or a layer on the page without a name, fails it.
// Texts axe cannot decide (over gradients, on small fills) are measured on the
// pixels; the English interface may hold no Turkish name, tooltip, placeholder
// or shown text. A screenshot per state and size; the findings in axe-<language>.json.
import { writeFileSync } from 'node:fs';

import { fixtureCredentials, fixtureIds, socialFixtureIds } from '@quorvel/local-service';
import type { Locator, Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';

import { translateFor } from '../../web/core/i18n/translate';
import type { DictionaryKey } from '../../web/core/i18n/dictionary';
import { surfaceNames, type SurfaceName } from '../../web/core/ui/surfaces';
import { axeViolations, blocking, installAxe, type AxeFinding } from './support/axe';
import { fullSize, smallestSize, browserSuite, type Size } from './support/browserSuite';
import { channelRow, openChannel, sidebar } from './support/channelTree';
import { worstTextContrast } from './support/contrast';
import { failPanel, shownPanels } from './support/panels';
import { gradientPng } from './support/pngImage';
import { saveScreenshot } from './support/screenshots';
import { callAs, postFile, postMessage } from './support/serviceCalls';
import { fakeUpdatingRuntime, type InstallOutcome } from './support/updatingRuntime';
import { screenshotPath, submitSignIn } from './support/webClient';

const { alice, bob } = fixtureIds.users;
const { general, random, lobby } = socialFixtureIds.channels;

// The e2e build's in-page media client stands in for a media server, so the
// voice stage shows; the fake display capture gives it a screen to share.
const suite = browserSuite({
  mode: 'e2e',
  chromiumArgs: ['--use-fake-ui-for-media-stream', '--use-fake-device-for-media-stream', '--auto-select-desktop-capture-source=Entire screen'],
});

type Language = 'en' | 'tr';

interface State {
  name: string;
  /** The surfaces the state shows: each must be on the page once it is open. */
  shows: SurfaceName[];
  /** Shows the state; the page is left where the previous state's `close` left it. */
  open: (page: Page, say: (key: DictionaryKey) => string) => Promise<void>;
  /** Puts away what `open` showed. */
  close?: (page: Page, say: (key: DictionaryKey) => string) => Promise<void>;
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
// Bob's picture, just before it.
let imageMessage = '';
const composer = (page: Page) => page.locator('.composer-input');

async function memberMenuItem(page: Page, item: string) {
  await bobsCard(page).click({ button: 'right' });
  await page.locator('.member-context-menu [role^="menuitem"]', { hasText: item }).click();
}

/** Escape until no layer is left: a dialog opened from a menu may leave the menu open behind it. */
async function escapeAll(page: Page) {
  const layers = page.locator('[aria-modal="true"], [data-surface][role="menu"], [data-surface="member-popout"], [data-surface="reaction-picker"]');
  for (let step = 0; step < 4 && (await layers.count()) > 0; step += 1) await page.keyboard.press('Escape');
  await expect.poll(() => layers.count()).toBe(0);
}

async function serverMenu(page: Page, item: string) {
  await sidebar(page).locator('.channel-server-trigger').click();
  await page.getByRole('menuitem', { name: item }).click();
}

/** Each tab of the open settings dialog as a state of its own. */
function settingsTabs(prefix: 'user-settings' | 'server-settings', count: number, openDialog: State['open'], contrast: Record<number, string[]> = {}): State[] {
  return Array.from({ length: count }, (_, index) => ({
    name: `${prefix}-tab-${index + 1}`,
    shows: prefix === 'user-settings' ? ['user-settings', 'settings-tab'] : ['server-settings', 'server-settings-tab'],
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

// The search and pins panels' texts: axe leaves them undecided (the panel's
// glow is a pseudo element behind them), so they are measured on the pixels.
const toolPanelTexts = ['.chat-tool-panel .section-kicker', '.chat-tool-panel-title', '.chat-tool-panel-counter', '.chat-tool-item-author', '.chat-tool-item-time', '.chat-tool-item-preview'];

const gateStates: State[] = [{ name: 'update-gate', shows: ['update-gate'], open: (page) => page.locator('.startup-update-progress').waitFor() }];

const signedOutStates: State[] = [
  { name: 'sign-in', shows: [], open: (page) => page.locator('.auth-layout form input[type=password]').waitFor() },
  {
    name: 'registration',
    shows: [],
    open: async (page, say) => {
      await page.getByRole('button', { name: say('login.switch.registerAction') }).click();
      await page.locator('.auth-layout form input[type=email]').waitFor();
    },
  },
  {
    name: 'legal-document',
    shows: ['legal-document'],
    open: async (page) => {
      await page.locator('.auth-legal-item button').first().click();
      await dialog(page).waitFor();
    },
    close: async (page) => {
      await escape(page, page.locator('.modal-shell'));
      await page.reload();
    },
  },
];

const signedInStates: State[] = [
  {
    name: 'channel',
    shows: ['channels', 'chat', 'members'],
    open: (page) => openChannel(page, 'general', general),
    contrast: ['.server-dock-badge', '.notification-launcher-toggle-count'],
  },
  { name: 'members-panel', shows: ['members'], open: (page) => bobsCard(page).waitFor() },
  {
    name: 'member-popout',
    shows: ['member-popout'],
    open: async (page) => {
      await bobsCard(page).click();
      await page.locator('.member-popout').waitFor();
    },
  },
  {
    name: 'member-profile',
    shows: ['member-profile'],
    open: async (page, say) => {
      await page.locator('.member-popout').getByRole('button', { name: say('members.popout.fullProfile') }).click();
      await page.locator('.user-profile-shell .user-profile-badge').first().waitFor();
    },
    close: (page) => escape(page, page.locator('.user-profile-shell')),
  },
  {
    name: 'member-menu',
    shows: ['member-menu'],
    open: async (page) => {
      await bobsCard(page).click({ button: 'right' });
      await page.locator('.member-context-menu').waitFor();
    },
  },
  {
    name: 'member-submenu',
    shows: ['member-menu'],
    open: async (page, say) => {
      await page.locator('.member-context-menu .member-context-manage', { hasText: say('moderation.menu.manageRoles') }).hover();
      await page.locator('.member-context-menu .member-role-submenu').first().waitFor();
    },
    close: (page) => escape(page, page.locator('.member-context-menu')),
  },
  ...(['timeoutApply', 'ban'] as const).map(
    (item): State => ({
      name: `${item === 'ban' ? 'ban' : 'timeout'}-dialog`,
      shows: ['moderation-dialog'],
      open: async (page, say) => {
        await memberMenuItem(page, say(`moderation.menu.${item}`));
        await dialog(page).locator('textarea, select, input').first().waitFor();
      },
      close: escapeAll,
    }),
  ),
  {
    name: 'reaction-picker',
    shows: ['reaction-picker'],
    open: async (page, say) => {
      const row = linkRow(page);
      await row.hover();
      await row.getByRole('button', { name: say('chat.action.react'), exact: true }).click();
      await page.locator('.reaction-picker-popover').waitFor();
    },
    close: (page) => escape(page, page.locator('.reaction-picker-popover')),
  },
  {
    name: 'reaction-details',
    shows: ['reaction-details'],
    open: async (page) => {
      await linkRow(page).locator('.message-reaction-pill-details').first().click();
      await dialog(page).waitFor();
    },
    close: (page) => escape(page, page.locator('.modal-shell')),
  },
  {
    name: 'report-dialog',
    shows: ['report-dialog'],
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
    shows: ['link-confirmation'],
    open: async (page) => {
      await linkRow(page).locator('a.message-inline-link').click();
      await page.locator('.external-link-modal').waitFor();
    },
    close: (page) => escape(page, page.locator('.external-link-modal')),
  },
  {
    name: 'image-preview',
    shows: ['image-preview'],
    open: async (page) => {
      await page.locator(`.message-row[data-message-id="${imageMessage}"] button:has(img.message-attachment-image)`).click();
      await page.locator('img.image-preview-image').waitFor();
    },
    close: (page) => escape(page, page.locator('img.image-preview-image')),
  },
  {
    name: 'message-search',
    shows: ['message-search'],
    contrast: toolPanelTexts,
    open: async (page, say) => {
      await page.getByRole('searchbox', { name: say('chat.search.placeholder') }).fill('Message 3');
      await page.locator('.chat-tool-panel.is-search .chat-tool-item').first().waitFor();
    },
    close: async (page, say) => {
      await page.getByRole('button', { name: say('chat.search.clear') }).click();
      await page.locator('.chat-tool-panel.is-search').waitFor({ state: 'detached' });
    },
  },
  {
    name: 'pinned-messages',
    shows: ['pinned-messages'],
    contrast: toolPanelTexts,
    open: async (page, say) => {
      await page.getByRole('button', { name: say('chat.pins.title'), exact: true }).click();
      await page.locator('.chat-tool-panel:not(.is-search) .chat-tool-item').first().waitFor();
    },
    close: async (page, say) => {
      await page.getByRole('button', { name: say('chat.pins.title'), exact: true }).click();
      await page.locator('.chat-tool-panel').waitFor({ state: 'detached' });
    },
  },
  ...(
    [
      ['mention-suggestions', '@', '.mention-popover'],
      ['slash-commands', '/', '.slash-popover'],
    ] as const
  ).map(
    ([name, key, popover]): State => ({
      name,
      shows: [name],
      open: async (page) => {
        await composer(page).click();
        await page.keyboard.type(key);
        await page.locator(popover).waitFor();
      },
      close: async (page) => {
        await composer(page).fill('');
        await page.locator(popover).waitFor({ state: 'detached' });
      },
    }),
  ),
  {
    name: 'typing-indicator',
    shows: ['chat'],
    open: async (page) => {
      await emitToAlice('TypingStarted', { channelId: general, userId: bob, username: 'bob', displayName: 'Bob' });
      await page.locator('.typing-indicator .typing-text').waitFor();
    },
  },
  {
    name: 'panel-error',
    shows: ['members'],
    open: async (page) => {
      await failPanel(page, 'members');
      await page.locator('.panel-error[data-panel="members"]').waitFor();
    },
    close: async (page, say) => {
      await page.locator('.panel-error').getByRole('button', { name: say('panel.error.reload') }).click();
      await bobsCard(page).waitFor();
    },
  },
  {
    name: 'presence-menu',
    shows: ['presence-menu'],
    open: async (page) => {
      await page.locator('.profile-card .profile-presence-button').click();
      await page.locator('.profile-presence-menu').waitFor();
    },
    close: (page) => escape(page, page.locator('.profile-presence-menu')),
  },
  ...(
    [
      ['dock-menu', (page: Page) => page.locator('nav.server-dock .server-dock-button:not(.is-home)').first().click({ button: 'right' })],
      ['server-menu', (page: Page) => sidebar(page).locator('.channel-server-trigger').click()],
      ['channel-menu', (page: Page) => channelRow(page, 'random').locator('.channel-item').click({ button: 'right' })],
    ] as const
  ).map(
    ([name, openMenu]): State => ({
      name,
      shows: [name],
      open: async (page) => {
        await openMenu(page);
        await page.locator(`[data-surface="${name}"]`).waitFor();
      },
      close: (page) => escape(page, page.locator(`[data-surface="${name}"]`)),
    }),
  ),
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
    shows: ['channel-create'],
    open: async (page, say) => {
      await serverMenu(page, say('channelSidebar.serverMenu.createChannel'));
      await dialog(page).locator('input').first().waitFor();
    },
    close: (page) => escape(page, page.locator('.modal-shell')),
  },
  {
    name: 'channel-settings',
    shows: ['channel-settings'],
    open: async (page, say) => {
      await channelRow(page, 'random').locator('.channel-item').click({ button: 'right' });
      await page.getByRole('menuitem', { name: say('common.settings') }).click();
      await dialog(page).locator('input').first().waitFor();
    },
    close: (page) => escape(page, page.locator('.modal-shell')),
  },
  {
    name: 'invite',
    shows: ['invite'],
    open: async (page, say) => {
      await serverMenu(page, say('channelSidebar.serverMenu.invite'));
      await page.locator('.invite-modal-code').waitFor();
    },
    close: (page) => escape(page, page.locator('.modal-shell')),
  },
  {
    name: 'server-exit',
    shows: ['server-exit'],
    open: async (page, say) => {
      await serverMenu(page, say('channelSidebar.serverMenu.deleteServer'));
      await dialog(page).waitFor();
    },
    close: (page) => escape(page, page.locator('.modal-shell')),
  },
  {
    name: 'create-server',
    shows: ['create-server'],
    open: async (page, say) => {
      await page.getByRole('button', { name: say('serverSidebar.addServer'), exact: true }).click();
      await dialog(page).locator('input').first().waitFor();
    },
  },
  {
    name: 'join-server',
    shows: ['create-server'],
    open: async (page, say) => {
      await dialog(page).getByRole('tab', { name: say('createServer.modal.tabJoin') }).click();
      await dialog(page).getByRole('tab', { name: say('createServer.modal.tabJoin'), selected: true }).waitFor();
    },
    close: (page) => escape(page, page.locator('.modal-shell')),
  },
  {
    name: 'notification-centre',
    shows: ['notification-centre'],
    open: async (page) => {
      await page.locator('.notification-launcher-toggle').click();
      await page.locator('.notification-center-backdrop .notification-entry, .notification-center-backdrop li').nth(49).waitFor();
    },
    close: (page) => escape(page, page.locator('.notification-center-backdrop')),
  },
  {
    name: 'voice-stage',
    shows: ['voice-stage'],
    open: async (page) => {
      await channelRow(page, 'Lobby').locator('.channel-item').click();
      await page.locator(`.voice-panel[data-channel-id="${lobby}"] .voice-stage`).waitFor();
    },
  },
  {
    name: 'voice-user-menu',
    shows: ['voice-user-menu'],
    open: async (page) => {
      // Her own entry, lowest in the sidebar, may still be settling in as the room connects.
      const own = page.locator(`.voice-mini-user[data-user-id="${alice}"]`);
      const menu = page.locator('[data-surface="voice-user-menu"]');
      await expect
        .poll(
          async () => {
            await own.scrollIntoViewIfNeeded();
            await own.click({ button: 'right' });
            return menu.isVisible();
          },
          { timeout: 30_000, interval: 1_000 },
        )
        .toBe(true);
    },
    close: (page) => escape(page, page.locator('[data-surface="voice-user-menu"]')),
  },
  {
    name: 'screen-share-picker',
    shows: ['screen-share-picker'],
    open: async (page, say) => {
      await page.locator('.profile-card').getByRole('button', { name: say('voice.card.screenShare'), exact: true }).click();
      await page.locator('.screen-share-modal').waitFor();
    },
  },
  {
    // Alice streams: the LIVE button beside her name in the sidebar, her share in the centre.
    name: 'screen-share',
    shows: ['screen-share'],
    open: async (page, say) => {
      await page.getByRole('button', { name: say('screenShare.modal.start') }).click();
      await page.locator('.screen-share-panel').waitFor();
      await page.locator('.voice-stream-badge').waitFor();
      await page.locator('.screen-share-modal').waitFor({ state: 'detached' });
    },
    close: async (page) => {
      await page.locator('.profile-voice-leave-button').click();
      await page.locator('.screen-share-panel').waitFor({ state: 'detached' });
    },
  },
  {
    name: 'friends',
    shows: ['friends', 'inbox'],
    open: async (page) => {
      await page.locator('.server-dock-button.is-home').click();
      await page.locator('.friends-requests-panel').waitFor();
    },
  },
  {
    name: 'direct-conversation-from-friends',
    shows: ['conversation'],
    open: async (page, say) => {
      await page.getByRole('searchbox', { name: say('social.search.aria') }).fill('bob');
      await page.getByRole('button', { name: say('social.actions.open'), exact: true }).first().click();
      await page.locator('.conversation-center-panel .friend-message-row').first().waitFor();
    },
    close: async (page, say) => {
      await page.getByRole('searchbox', { name: say('social.search.aria') }).fill('');
    },
  },
  {
    name: 'direct-conversation',
    shows: ['conversation'],
    open: async (page) => {
      await page.locator('.conversation-inbox-item').filter({ hasText: 'Bob' }).first().click();
      await page.locator('.conversation-center-panel .friend-message-row').first().waitFor();
    },
  },
  {
    name: 'group-conversation',
    shows: ['conversation'],
    open: async (page) => {
      await page.locator('.conversation-inbox-item').filter({ hasText: 'Weekend plans' }).click();
      await page.locator('.conversation-center-panel .panel-chip').first().waitFor();
    },
  },
  ...(
    [
      ['conversation-rename', 'social.actions.renameGroup'],
      ['conversation-members', 'social.actions.createGroup'],
    ] as const
  ).map(
    ([name, button]): State => ({
      name,
      shows: [name],
      open: async (page, say) => {
        await page.getByRole('button', { name: say(button), exact: true }).click();
        await dialog(page).waitFor();
      },
      close: (page) => escape(page, page.locator('.modal-shell')),
    }),
  ),
  {
    name: 'back-to-the-server',
    shows: ['channels'],
    open: async (page) => {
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

/** A server event to Alice's connections, as the service would send it. */
async function emitToAlice(target: string, payload: unknown): Promise<void> {
  const answer = await fetch(`${suite.service.origin}/__test__/hub/emit`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ target, payload, userId: alice }),
  });
  expect(answer.status).toBe(200);
}

/**
 * The surfaces on the page (the marked layers and popovers, and the panels by
 * their error boundaries), and the layers that carry no surface name: a
 * dialog, menu or list box drawn outside the surfaces the client names.
 */
async function surfacesOf(page: Page): Promise<{ shown: string[]; unnamed: string[] }> {
  const marked = await page.evaluate(() => ({
    shown: [...document.querySelectorAll('[data-surface]')].map((element) => element.getAttribute('data-surface') ?? ''),
    unnamed: [...document.querySelectorAll('[role="dialog"], [role="alertdialog"], [aria-modal="true"], [role="menu"], [role="listbox"]')]
      .filter((element) => !element.closest('[data-surface]'))
      .map((element) => `${element.getAttribute('role')} ${element.className}`),
  }));
  return { shown: [...marked.shown, ...(await shownPanels(page))], unnamed: marked.unnamed };
}

async function walk(page: Page, language: Language, size: Size, states: State[], outcomes: Outcome[], seen: Set<string>) {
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
    const surfaces = await surfacesOf(page);
    for (const surface of surfaces.shown) seen.add(surface);
    for (const missing of state.shows.filter((surface) => !surfaces.shown.includes(surface))) {
      findings.push({ rule: 'surface-not-shown', impact: 'serious', help: missing, nodes: [] });
    }
    for (const layer of surfaces.unnamed) findings.push({ rule: 'layer-without-surface', impact: 'serious', help: layer, nodes: [] });
    outcomes.push({ state: name, findings });
    await saveScreenshot(page, `accessibility/${name}`);
    await state.close?.(page, say);
  }
}

/** What the walk needs on the service: a picture, pins, a reaction and a notification centre of 50 entries. */
async function seedWalk(): Promise<void> {
  imageMessage = await postFile(suite.service, fixtureCredentials.bob, general, 'The view from the hill', { name: 'hill.png', type: 'image/png', bytes: new Uint8Array(gradientPng(320, 200)) });
  linkMessage = await postMessage(suite.service, fixtureCredentials.bob, general, 'The notes are at https://example.com/notes (read them first).');
  for (const message of [imageMessage, linkMessage]) {
    expect((await callAs(suite.service, fixtureCredentials.alice, 'PUT', `/api/channels/${general}/messages/${message}/pin`)).status).toBe(200);
  }
  const reacted = await callAs(suite.service, fixtureCredentials.bob, 'PUT', `/api/channels/${general}/messages/${linkMessage}/reactions/me`, { unicodeEmoji: '👍' });
  expect(reacted.status).toBe(200);
  for (let n = 1; n <= 50; n += 1) await postMessage(suite.service, fixtureCredentials.bob, random, `<@${alice}> look at this, number ${n}`);
}

describe('accessibility of every screen', () => {
  it.each([
    ['en', 'en-US'],
    ['tr', 'tr-TR'],
  ] as const)('has no serious or critical axe violation in %s at both window sizes, and opens every surface', async (language, locale) => {
    const outcomes: Outcome[] = [];
    const seen = new Set<string>();
    await seedWalk();
    const gate = await suite.newPage({ locale });
    await installAxe(gate.context());
    await gate.addInitScript<InstallOutcome>(fakeUpdatingRuntime, { ends: 'never' });
    await gate.goto(suite.client.origin);
    const page = await suite.newPage({ locale });
    await installAxe(page.context());
    await page.goto(suite.client.origin);
    try {
      for (const size of [fullSize, smallestSize]) await walk(gate, language, size, gateStates, outcomes, seen);
      await gate.close();
      for (const size of [fullSize, smallestSize]) await walk(page, language, size, signedOutStates, outcomes, seen);
      await submitSignIn(page, fixtureCredentials.alice);
      await page.locator('.channel-tree .channel-item').first().waitFor();
      for (const size of [fullSize, smallestSize]) await walk(page, language, size, signedInStates, outcomes, seen);
    } finally {
      writeFileSync(screenshotPath(`accessibility/axe-${language}`).replace(/\.png$/, '.json'), JSON.stringify(outcomes, null, 1));
    }
    const failing = outcomes.flatMap(({ state, findings }) =>
      blocking(findings).map((finding) => `${state}: ${finding.rule} (${finding.impact}: ${finding.help}) ${finding.nodes.map((node) => node.target).join(', ')}`),
    );
    expect(failing).toEqual([]);
    expect(surfaceNames.filter((surface) => !seen.has(surface)), 'surfaces no state of the walk opens').toEqual([]);
  }, 900_000);
});
