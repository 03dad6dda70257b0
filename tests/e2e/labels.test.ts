// Hostile labels in Debian's Chromium against the local service, on a seeded
// server: an impostor whose name and handle carry a right-to-left override, a
// file name turned around the same way, a name that starts with a zero-width
// space, a 10,000-character nickname in a mention pill and a long role name in
// the member card. What the page draws is read glyph by glyph, left to right;
// screenshots of the rows, the mention list and the member card in English and
// Turkish at 1280 x 800 and 900 x 600.
import { fixtureCredentials, fixtureIds, socialFixtureIds } from '@quorvel/local-service';
import type { Locator, Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';

import { browserSuite } from './support/browserSuite';
import { drawnText } from './support/drawnText';
import { expectOverlayOnTop } from './support/overlay';
import { screenshotBothSizes } from './support/screenshots';
import { callAs, postFile, postMessage, untilHubAnswers } from './support/serviceCalls';

const ids = {
  server: '1abe1000-0000-4000-8000-000000000001',
  channel: '1abe1000-0000-4000-8000-000000000002',
  everyone: '1abe1000-0000-4000-8000-000000000003',
  longRole: '1abe1000-0000-4000-8000-000000000004',
  impostor: '1abe1000-0000-4000-8000-000000000011',
  zed: '1abe1000-0000-4000-8000-000000000012',
  nick: '1abe1000-0000-4000-8000-000000000013',
  dave: '1abe1000-0000-4000-8000-000000000014',
  ali: '1abe1000-0000-4000-8000-000000000015',
  long: '1abe1000-0000-4000-8000-000000000016',
  fourByFour: '1abe1000-0000-4000-8000-000000000017',
  rv: '1abe1000-0000-4000-8000-000000000018',
  endlessRole: '1abe1000-0000-4000-8000-000000000005',
  category: '1abe1000-0000-4000-8000-000000000021',
  release: '1abe1000-0000-4000-8000-000000000022',
  hostile: '1abe1000-0000-4000-8000-000000000023',
};
const dave = { identifier: 'isolate', password: 'isolate-password' };
const ali = { identifier: 'ali-rtl', password: 'ali-password' };
const long = { identifier: 'longname', password: 'long-password' };
const longName = 'Long '.repeat(2000).trim();
/** Combining marks stacked above and below each letter. */
const zalgo = `z${'\u0300\u0301\u0302\u0303\u0304\u0306\u0307\u0308\u030a\u030b\u030c'.repeat(2)}${'\u0323\u0324\u0325\u0326\u0327\u0328\u032d\u032e\u0330'.repeat(2)}`.repeat(12);
const impostor = { identifier: 'impostor@quorvel.test', password: 'impostor-password' };
const zed = { identifier: 'zed', password: 'zed-password' };
const longNickname = 'Nick '.repeat(2000).trim();
const longRoleName = 'A role name that goes on and on '.repeat(8).trim();
/** A mentionable role of 3,000 characters. */
const endlessRoleName = 'Endless role '.repeat(231).slice(0, 3_000);
const memberPermissions = ['ViewChannel', 'SendMessages', 'ReadMessageHistory', 'AddReactions', 'Connect', 'Speak'] as const;

const suite = browserSuite({
  seed: (service) =>
    service.control.seed({
      users: [
        // Reads "Alice" and "@alice" where the override is left in.
        { id: ids.impostor, username: '\u202Eecila', password: impostor.password, email: impostor.identifier, displayName: '\u202EecilA' },
        { id: ids.zed, username: 'zed', password: zed.password, displayName: '\u200Bzed' },
        { id: ids.nick, username: 'nick', password: 'nick-password', displayName: 'Nick' },
        // An isolate left open, which would take the text after it.
        { id: ids.dave, username: 'isolate', password: dave.password, displayName: 'Dave\u2067 (admin' },
        { id: ids.ali, username: 'ali-rtl', password: ali.password, displayName: 'علی' },
        { id: ids.long, username: 'longname', password: long.password, displayName: longName },
        // Names a face's contextual alternates would draw as "zz4×4" and "rv136×0".
        { id: ids.fourByFour, username: 'zz4x4', password: 'zz4x4-password', displayName: 'zz4x4' },
        { id: ids.rv, username: 'rv136x0', password: 'rv136x0-password', displayName: 'rv136x0' },
      ],
      servers: [
        {
          id: ids.server,
          name: 'Label Hall',
          ownerId: fixtureIds.users.alice,
          roles: [
            { id: ids.everyone, name: '@everyone', position: 0, colorHex: null, isSystemDefault: true, permissions: [...memberPermissions] },
            { id: ids.longRole, name: longRoleName, position: 1, colorHex: '#7bd3ff', permissions: [...memberPermissions] },
            { id: ids.endlessRole, name: endlessRoleName, position: 2, colorHex: '#ff9f6b', mentionable: true, permissions: [...memberPermissions] },
          ],
          members: [
            { userId: fixtureIds.users.alice },
            { userId: ids.impostor, roleIds: [ids.longRole] },
            { userId: ids.zed },
            { userId: ids.nick, nickname: longNickname },
            { userId: ids.fourByFour },
            { userId: ids.rv },
          ],
          channels: [
            { id: ids.channel, name: 'general', type: 'text', position: 0 },
            { id: ids.hostile, name: 'hostile', type: 'text', position: 1 },
          ],
          categories: [{ id: ids.category, name: 'category', position: 2, channels: [{ id: ids.release, name: 'release', type: 'text', position: 0 }] }],
        },
      ],
    }),
});

const rowOf = (page: Page, id: string) => page.locator(`.message-row[data-message-id="${id}"]`);

/** Stays on one line and inside its box: its height is one line's, its text ends in an ellipsis. */
async function expectOneLineWithEllipsis(locator: Locator, inside: Locator, name: string) {
  const box = (await locator.boundingBox())!;
  const outer = (await inside.boundingBox())!;
  const lineHeight = await locator.evaluate((element) => parseFloat(getComputedStyle(element).lineHeight) || parseFloat(getComputedStyle(element).fontSize) * 1.6);
  expect(box.height, `${name}: one line`).toBeLessThanOrEqual(lineHeight + 12);
  expect(box.x + box.width, `${name}: inside its box`).toBeLessThanOrEqual(outer.x + outer.width + 0.5);
  const cut = await locator.evaluate((element) => {
    const text = element.matches('.role-chip-name') ? element : (element.querySelector('bdi') ?? element);
    const clip = [text, element].find((candidate) => getComputedStyle(candidate).textOverflow === 'ellipsis');
    return clip ? clip.scrollWidth > clip.clientWidth : false;
  });
  expect(cut, `${name}: cut with an ellipsis`).toBe(true);
}

/**
 * How the element is drawn as it stands, with the face's contextual
 * alternates forced off, and forced on: pictures of its pixels.
 */
async function drawnWithAlternates(locator: Locator): Promise<{ asShown: Buffer; off: Buffer; on: Buffer }> {
  await locator.page().addStyleTag({
    content: '.alternates-off, .alternates-off * { font-variant-ligatures: no-contextual !important } .alternates-on, .alternates-on * { font-variant-ligatures: contextual !important }',
  });
  const drawnAs = async (mode: string | null) => {
    await locator.evaluate((element, name) => {
      element.classList.remove('alternates-off', 'alternates-on');
      if (name) element.classList.add(name);
    }, mode);
    return locator.screenshot({ animations: 'disabled' });
  };
  const asShown = await drawnAs(null);
  const off = await drawnAs('alternates-off');
  const on = await drawnAs('alternates-on');
  await drawnAs(null);
  return { asShown, off, on };
}

async function api(credentials: { identifier: string; password: string }, method: string, path: string, body?: unknown): Promise<Record<string, unknown>> {
  const answer = await callAs(suite.service, credentials, method, path, body);
  if (!answer.ok) throw new Error(`${method} ${path}: ${answer.status}`);
  return (await answer.json()) as Record<string, unknown>;
}

/** A link whose end an override turns into "www.google.com". */
const spoofedLink = 'https://evil.invalid/\u202Emoc.elgoog.www';

async function openLabelHall(locale: string): Promise<Page> {
  const page = await suite.signedInPage(fixtureCredentials.alice, { locale });
  await page.locator('nav.server-dock').getByRole('button', { name: 'Label Hall' }).click();
  await page.locator(`[data-channel-id="${ids.channel}"] .message-row`).first().waitFor({ timeout: 20_000 });
  return page;
}

describe('hostile labels in a real browser', () => {
  it.each([
    ['en', 'en-US'],
    ['tr', 'tr-TR'],
  ])('names, handles and file names read as what they are; long ones stay on one line (%s)', async (language, locale) => {
    const hello = await postMessage(suite.service, impostor, ids.channel, 'hello from the impostor');
    const file = await postFile(suite.service, impostor, ids.channel, '', {
      name: 'invoice\u202Efdp.exe',
      type: 'application/octet-stream',
      bytes: new Uint8Array([1, 2, 3]),
    });
    const greeting = await postMessage(suite.service, zed, ids.channel, `hi <@${ids.nick}> are you there`);
    const page = await openLabelHall(locale);
    await rowOf(page, greeting).waitFor();

    // The impostor reads as the letters they typed, never as "Alice".
    await expect(drawnText(rowOf(page, hello).locator('.message-author'))).resolves.toBe('ecilA');
    // The file shows as it is saved: no override, so no "invoiceexe.pdf".
    await expect(drawnText(rowOf(page, file).locator('.message-attachment-copy strong'))).resolves.toBe('invoicefdp.exe');
    // A name that starts with a zero-width space still gets its initial.
    await expect(rowOf(page, greeting).locator('.message-avatar').textContent()).resolves.toBe('Z');

    const pill = rowOf(page, greeting).locator('.message-mention-pill');
    await screenshotBothSizes(page, `labels-rows-${language}`, {
      settle: 150,
      after: async ({ width, height }) => {
        await expectOneLineWithEllipsis(pill, rowOf(page, greeting).locator('.message-bubble'), `the mention pill at ${width}x${height}`);
        await expect(drawnText(rowOf(page, hello).locator('.message-author'))).resolves.toBe('ecilA');
      },
    });

    // The mention list names the impostor by what they typed, and spells out their handle.
    const composer = page.locator('.composer-input');
    const openMentions = async () => {
      await composer.fill('');
      await composer.click();
      await page.keyboard.insertText('@\u202Ee');
      await page.locator('.mention-popover-item').first().waitFor();
    };
    await openMentions();
    const item = page.locator('.mention-popover-item', { has: page.locator('.mention-popover-avatar') }).first();
    await expect(drawnText(item.locator('.mention-popover-copy strong'))).resolves.toBe('ecilA');
    await expect(drawnText(item.locator('.mention-popover-copy > span'))).resolves.toBe('@%E2%80%AEecila');
    await screenshotBothSizes(page, `labels-mention-list-${language}`, {
      settle: 150,
      open: openMentions,
      after: ({ width, height }) => expectOverlayOnTop(page.locator('.mention-popover'), `the mention list at ${width}x${height}`),
    });
    await composer.fill('');

    // The member card: the long role name stays one line inside the card, cut with an ellipsis.
    const card = page.locator('.member-popout');
    const openCard = async () => {
      // A resize closes the card; wait until a closing one has gone before opening it again.
      await card.waitFor({ state: 'detached', timeout: 1_000 }).catch(() => undefined);
      if ((await card.count()) === 0) await rowOf(page, hello).locator('.message-author-button').click();
      await card.waitFor();
    };
    await openCard();
    await expect(drawnText(card.locator('.member-popout-copy strong'))).resolves.toBe('ecilA');
    await expect(drawnText(card.locator('.member-popout-copy span'))).resolves.toBe('@%E2%80%AEecila');
    await screenshotBothSizes(page, `labels-member-card-${language}`, {
      settle: 150,
      open: openCard,
      after: async ({ width, height }) => {
        await expectOverlayOnTop(card, `the member card at ${width}x${height}`);
        await expectOneLineWithEllipsis(card.locator('.member-popout-role-chip'), card, `the role chip at ${width}x${height}`);
        await expectOneLineWithEllipsis(card.locator('.role-chip-name'), card.locator('.member-popout-role-chip'), `the role name at ${width}x${height}`);
      },
    });
    await page.keyboard.press('Escape');

    // The members panel draws "4x4" and "136x0" with the letters they hold.
    for (const name of ['zz4x4', 'rv136x0']) {
      const shown = page.locator('.member-card .member-name', { hasText: name }).first();
      await shown.scrollIntoViewIfNeeded();
      await expect(drawnText(shown)).resolves.toBe(name);
      const drawn = await drawnWithAlternates(shown);
      // The face does swap the glyph when its alternates are on, so the pictures tell them apart.
      expect(drawn.on.equals(drawn.off), `${name}: the alternates change the picture`).toBe(false);
      expect(drawn.asShown.equals(drawn.off), `${name} is drawn with the alternates off`).toBe(true);
    }
    await screenshotBothSizes(page, `labels-members-panel-${language}`, {
      settle: 150,
      open: () => page.locator('.member-card .member-name', { hasText: 'zz4x4' }).first().scrollIntoViewIfNeeded(),
    });

    // A mentionable role of 3,000 characters: one line in the "@" list, cut with an ellipsis, its dot round.
    const openRoles = async () => {
      await composer.fill('');
      await composer.click();
      await page.keyboard.insertText('@');
      await page.locator('.mention-popover-item', { hasText: 'Endless role' }).first().waitFor();
    };
    await openRoles();
    const roleRow = page.locator('.mention-popover-item', { hasText: 'Endless role' }).first();
    await screenshotBothSizes(page, `labels-mention-role-${language}`, {
      settle: 150,
      open: openRoles,
      after: async ({ width, height }) => {
        await expectOverlayOnTop(page.locator('.mention-popover'), `the mention list at ${width}x${height}`);
        await expectOneLineWithEllipsis(roleRow.locator('.mention-popover-copy strong'), roleRow, `the role's name at ${width}x${height}`);
        const dot = (await roleRow.locator('.mention-popover-role-dot').boundingBox())!;
        expect([Math.round(dot.width), Math.round(dot.height)], `the role's dot at ${width}x${height}`).toEqual([12, 12]);
      },
    });
    await composer.fill('');
  });

  it.each([
    ['en', 'en-US'],
    ['tr', 'tr-TR'],
  ])('the inbox, a group composer and the notification centre read as what was typed (%s)', async (language, locale) => {
    const request = await api(impostor, 'POST', '/api/friends/requests', { targetUserId: fixtureIds.users.alice });
    await api(fixtureCredentials.alice, 'POST', `/api/friends/requests/${String(request.friendshipId)}/accept`);
    const group = await api(impostor, 'POST', '/api/conversations/group', { memberUserIds: [fixtureIds.users.alice], name: 'group' });
    // Reads "secret group" where the override is left in. This service refuses
    // such a name, so it is written in its state: the page must hold up to a
    // service that lets one through.
    suite.service.core.state.conversations!.get(String(group.id))!.name = '\u202Epuorg terces';
    await api(impostor, 'POST', `/api/conversations/${String(group.id)}/messages`, { content: `see ${spoofedLink}` });
    await postMessage(suite.service, impostor, ids.channel, `<@${fixtureIds.users.alice}> see ${spoofedLink}`);

    const page = await suite.signedInPage(fixtureCredentials.alice, { locale });
    await page.locator('.workspace-bottom-rail button.is-home').click();
    await page.locator('.conversation-center-panel').waitFor();
    await untilHubAnswers(suite.service, fixtureIds.users.alice);

    const row = page.locator('.conversation-inbox-item').first();
    await row.waitFor();
    await expect(drawnText(row.locator('.member-name'))).resolves.toBe('puorg terces');
    const preview = await drawnText(row.locator('.friend-row-shared'));
    expect(preview).toContain('ecilA:');
    expect(preview).toContain('moc.elgoog');
    expect(preview).not.toContain('google');
    await row.click();
    const title = page.locator('.conversation-center-panel .center-panel-title');
    await title.filter({ hasText: 'puorg terces' }).waitFor();
    await expect(drawnText(title)).resolves.toBe('puorg terces');
    await expect(page.locator('.friends-chat-composer .composer-input').getAttribute('placeholder')).resolves.not.toContain('\u202E');
    await screenshotBothSizes(page, `labels-inbox-${language}`, { settle: 150 });

    const bell = page.locator('.notification-launcher-toggle');
    const entry = page.locator('.notification-entry').first();
    const openCentre = async () => {
      if ((await entry.count()) === 0) await bell.click();
      await entry.waitFor();
    };
    await openCentre();
    await expect(drawnText(entry.locator('.notification-entry-title'))).resolves.toContain('ecilA');
    const entryPreview = await drawnText(entry.locator('.notification-entry-preview'));
    expect(entryPreview).toContain('moc.elgoog');
    expect(entryPreview).not.toContain('google');
    await expect(entry.locator('.notification-entry-avatar').textContent()).resolves.toBe('E');
    await screenshotBothSizes(page, `labels-notifications-${language}`, { settle: 150, open: openCentre });
  });

  it.each([
    ['en', 'en-US'],
    ['tr', 'tr-TR'],
  ])('friend requests, the sidebar, the server header, the dock and search read as what was typed; rows keep what they draw (%s)', async (language, locale) => {
    const { state } = suite.service.core;
    // Renamed through the ordinary route where this service takes the name, else in its state.
    const rename = async (path: string, name: string, write: () => void) => {
      const answer = await callAs(suite.service, fixtureCredentials.alice, 'PATCH', path, { name });
      if (!answer.ok) write();
    };
    await rename(`/api/servers/${ids.server}/channels/${ids.release}`, 'release \u061c12-34', () => (state.channels.get(ids.release)!.name = 'release \u061c12-34'));
    await rename(`/api/servers/${ids.server}/channels/${ids.hostile}`, 'hostile\u202Etxet', () => (state.channels.get(ids.hostile)!.name = 'hostile\u202Etxet'));
    await rename(`/api/servers/${ids.server}/channels/categories/${ids.category}`, '\u202Eyrogetac', () => (state.categories.get(ids.category)!.name = '\u202Eyrogetac'));
    state.servers.get(ids.server)!.name = 'Label \u202EllaH';
    for (const sender of [impostor, dave, ali]) await api(sender, 'POST', '/api/friends/requests', { targetUserId: fixtureIds.users.alice });
    const spoofedFile = 'https://evil.invalid/\u202Etxt.exe';
    const linkMessage = await postMessage(suite.service, impostor, ids.channel, `get ${spoofedFile}`);
    const zalgoMessage = await postMessage(suite.service, zed, ids.channel, zalgo);
    const after = await postMessage(suite.service, zed, ids.channel, 'the row under it');
    const direct = await api(long, 'POST', `/api/conversations/direct/${fixtureIds.users.alice}`);
    await api(long, 'POST', `/api/conversations/${String(direct.id)}/messages`, { content: 'hello from a long name' });

    const page = await suite.signedInPage(fixtureCredentials.alice, { locale });
    const dockButton = page.locator('nav.server-dock').getByRole('button', { name: 'Label llaH' });
    await dockButton.click();
    await page.locator(`[data-channel-id="${ids.channel}"] .message-row`).first().waitFor({ timeout: 20_000 });
    await rowOf(page, after).waitFor();

    // The dock and the server header: no override in the name, its tooltip or its accessible name.
    for (const attribute of ['title', 'aria-label']) await expect(dockButton.getAttribute(attribute)).resolves.toBe('Label llaH');
    const trigger = page.locator('.channel-server-trigger');
    await expect(drawnText(trigger.locator('.channel-server-name'))).resolves.toBe('Label llaH');
    await expect(trigger.getAttribute('title')).resolves.toBe('Label llaH');
    await expect(trigger.getAttribute('aria-label')).resolves.toContain('Label llaH');
    // The sidebar reads as the header does.
    const sidebarName = (id: string) => page.locator(`.channel-tree [data-channel-id="${id}"] .channel-item-name, .channel-tree .channel-item-name`).filter({ hasText: id === ids.release ? 'release' : 'hostile' });
    await expect(drawnText(sidebarName(ids.release))).resolves.toBe('release 12-34');
    await expect(drawnText(sidebarName(ids.hostile))).resolves.toBe('hostiletxet');
    await expect(drawnText(page.locator('.channel-tree .channel-category-name'))).resolves.toBe('yrogetac');
    await screenshotBothSizes(page, `labels-sidebar-${language}`, { settle: 150 });

    // Rows draw within themselves: the stacked marks stay inside the zalgo row.
    const inside = await rowOf(page, zalgoMessage).locator('.message-content').evaluate((content) => {
      const box = content.getBoundingClientRect();
      return getComputedStyle(content).overflowY === 'clip' && content.scrollHeight <= box.height + 8;
    });
    expect(inside).toBe(true);
    await rowOf(page, zalgoMessage).scrollIntoViewIfNeeded();
    await screenshotBothSizes(page, `labels-zalgo-${language}`, { settle: 150 });

    // Search spells the link out, as the row does.
    await page.locator('.chat-search-input').fill('evil');
    const hit = page.locator('.chat-tool-item').filter({ hasText: 'evil.invalid' }).first();
    await hit.waitFor();
    await expect(drawnText(hit.locator('.chat-tool-item-preview'))).resolves.toContain('https://evil.invalid/%E2%80%AEtxt.exe');
    await expect(drawnText(rowOf(page, linkMessage).locator('.message-inline-link'))).resolves.toBe('https://evil.invalid/%E2%80%AEtxt.exe');
    await page.locator('.chat-search-input').fill('');

    // Friend requests: the impostor reads as typed with the handle spelt out, the open isolate takes nothing.
    await page.locator('.workspace-bottom-rail button.is-home').click();
    const card = (handle: string) => page.locator('.friend-request-user-card').filter({ has: page.locator('.friend-request-user-handle', { hasText: handle }) });
    await card('ecila').waitFor();
    await expect(drawnText(card('ecila').locator('.friend-request-user-name'))).resolves.toBe('ecilA');
    await expect(drawnText(card('ecila').locator('.friend-request-user-handle'))).resolves.toBe('@%E2%80%AEecila');
    await expect(drawnText(card('@isolate').locator('.friend-request-user-name'))).resolves.toBe('Dave (admin');
    await screenshotBothSizes(page, `labels-friend-requests-${language}`, { settle: 150, open: () => card('ecila').scrollIntoViewIfNeeded() });

    // The headline of the request in Arabic script: the name alone goes its way, the sentence reads on.
    await untilHubAnswers(suite.service, fixtureIds.users.alice);
    await page.locator('.notification-launcher-toggle').click();
    const headline = page.locator('.notification-entry-title').filter({ hasText: 'علی' }).first();
    await headline.waitFor();
    const drawn = await drawnText(headline);
    const sentence = language === 'en' ? ' sent you a friend request' : ' sana arkadaşlık isteği gönderdi';
    expect(drawn.endsWith(sentence), drawn).toBe(true);
    await page.keyboard.press('Escape');

    // A direct conversation with a 10,000-character name: the member strip ends in an ellipsis inside the panel.
    const longRow = page.locator('.conversation-inbox-item').filter({ hasText: 'Long Long' }).first();
    await longRow.click();
    const strip = page.locator('.friend-shared-pill-row');
    await strip.waitFor();
    await screenshotBothSizes(page, `labels-long-name-${language}`, {
      settle: 150,
      after: async ({ width, height }) =>
        expectOneLineWithEllipsis(strip.locator('.friend-shared-pill').first(), page.locator('.conversation-center-panel'), `the member strip at ${width}x${height}`),
    });
  });

  it('a reaction that is not one emoji is refused on every route, and another page shows none seeded or sent', async () => {
    const hostile = ['evil\u202Elive', 'FREE PRIZE CLICK HERE', 'a\u0000\u001b[31m', '\uD800', '\u200B'];
    const target = await postMessage(suite.service, impostor, ids.channel, 'react to this');
    const withBob = socialFixtureIds.conversations.aliceBob;
    const inConversation = await api(fixtureCredentials.bob, 'POST', `/api/conversations/${withBob}/messages`, { content: 'and to this' });
    for (const [who, path] of [
      [impostor, `/api/channels/${ids.channel}/messages/${target}`],
      [fixtureCredentials.bob, `/api/conversations/${withBob}/messages/${String(inConversation.id)}`],
    ] as const) {
      for (const unicodeEmoji of hostile) {
        const answer = await callAs(suite.service, who, 'PUT', `${path}/reactions/me`, { unicodeEmoji });
        expect(answer.status, `${JSON.stringify(unicodeEmoji)} on ${path}`).toBe(400);
      }
    }
    await api(impostor, 'PUT', `/api/channels/${ids.channel}/messages/${target}/reactions/me`, { unicodeEmoji: '\u{1F44D}\u{1F3FD}' });
    // A service that let them through anyway: stored on the message, and sent as an event.
    const stored = suite.service.core.state.messages!.get(target)!;
    stored.reactions.push(
      ...hostile.slice(0, 3).map((text) => ({ key: text, kind: 'unicode' as const, unicodeEmoji: text, customEmoji: null, userIds: [ids.impostor] })),
    );

    const page = await openLabelHall('en-US');
    const row = rowOf(page, target);
    await row.locator('.message-reaction-pill').first().waitFor();
    const pills = () => row.locator('.message-reaction-pill-icon').evaluateAll((icons) => icons.map((icon) => icon.textContent));
    await expect(pills()).resolves.toEqual(['\u{1F44D}\u{1F3FD}']);

    await untilHubAnswers(suite.service, fixtureIds.users.alice);
    const reactionOf = (text: string) => ({ key: text, kind: 'unicode', unicodeEmoji: text, customEmoji: null, count: 1, reactedByCurrentUser: false });
    const sent = await fetch(`${suite.service.origin}/__test__/hub/emit`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({
        target: 'MessageReactionUpdated',
        userId: fixtureIds.users.alice,
        payload: { channelId: ids.channel, messageId: target, reactions: [reactionOf('\u{1F525}'), ...hostile.map(reactionOf)] },
      }),
    });
    expect(sent.status).toBe(200);
    await expect.poll(pills, { timeout: 10_000 }).toEqual(['\u{1F525}']);
    const shown = await row.locator('.message-reaction-tray').evaluate((tray) =>
      [tray.textContent ?? '', ...[...tray.querySelectorAll('*')].flatMap((element) => [element.getAttribute('title') ?? '', element.getAttribute('aria-label') ?? ''])].join(' '),
    );
    for (const text of ['evil', 'live', 'FREE PRIZE', '[31m', '\u200B', '\u202E']) expect(shown).not.toContain(text);
  });
});
