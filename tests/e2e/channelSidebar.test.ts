// The channel sidebar in Debian's Chromium against the local service: alice
// drags a channel onto a category header, the service gets the whole layout
// in one request and bob's sidebar follows over the hub; a refused save puts
// the server's order back; a small jiggle on a channel opens it. Screenshots
// of the tree, a drag and the menus in English and Turkish, at the default
// window size and at the 900 x 600 minimum.
import { fixtureCredentials, fixtureIds, startLocalService, type RunningService } from '@quorvel/local-service';
import type { Browser, BrowserContext, Locator, Page } from 'playwright-core';
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it } from 'vitest';

import { buildAndServeClient, launchChromium, screenshotPath, type ServedClient, submitSignIn } from './support/webClient';

const { lounge } = fixtureIds.servers;
const { bob: bobId } = fixtureIds.users;
const layoutRoute = '/api/servers/{serverId}/channels/layout';

let service: RunningService;
let client: ServedClient;
let browser: Browser;
const contexts: BrowserContext[] = [];
let published: Array<{ target: string; payload: unknown; audience: unknown }> = [];

beforeAll(async () => {
  service = await startLocalService();
  [client, browser] = await Promise.all([buildAndServeClient(service.origin), launchChromium()]);
  const publish = service.core.publish;
  service.core.publish = (target, payload, audience) => {
    published.push({ target, payload, audience });
    publish(target, payload, audience);
  };
}, 120_000);

afterAll(async () => {
  await browser?.close();
  await client?.close();
  await service?.stop();
});

beforeEach(() => {
  service.control.reset();
  published = [];
});

afterEach(async () => {
  await Promise.all(contexts.splice(0).map((context) => context.close()));
});

async function signedIn(who: 'alice' | 'bob', locale = 'en-US'): Promise<Page> {
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 }, locale });
  contexts.push(context);
  const page = await context.newPage();
  await page.goto(client.origin);
  await submitSignIn(page, fixtureCredentials[who]);
  await page.locator('.channel-tree .channel-item').first().waitFor();
  return page;
}

const sidebar = (page: Page) => page.locator('aside.channel-panel');
const row = (page: Page, name: string) => sidebar(page).locator('.channel-row-shell', { has: page.locator('.channel-item-name', { hasText: new RegExp(`^${name}$`) }) });
const categoryHeader = (page: Page, name: string) => sidebar(page).locator('.channel-category-row', { hasText: name });

/** The tree as it reads: categories as "[name]", channels by name. */
function treeOrder(page: Page): Promise<string[]> {
  return sidebar(page)
    .locator('.channel-category-name, .channel-item-name')
    .evaluateAll((nodes) => nodes.map((node) => (node.classList.contains('channel-category-name') ? `[${node.textContent}]` : (node.textContent ?? ''))));
}

async function expectTree(page: Page, expected: string[]) {
  await expect.poll(() => treeOrder(page), { timeout: 10_000 }).toEqual(expected);
}

async function centreOf(locator: Locator): Promise<{ x: number; y: number }> {
  const box = await locator.boundingBox();
  if (!box) throw new Error('the element is not on the screen');
  return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
}

/** Presses on one element, moves in small steps onto another and holds there. */
async function dragOnto(page: Page, from: Locator, onto: Locator) {
  const start = await centreOf(from);
  await page.mouse.move(start.x, start.y);
  await page.mouse.down();
  await page.mouse.move(start.x, start.y + 8, { steps: 2 });
  const end = await centreOf(onto);
  await page.mouse.move(end.x, end.y, { steps: 8 });
}

async function openServerMenu(page: Page, lastItem: string) {
  await sidebar(page).locator('.channel-server-trigger').click();
  await page.getByRole('menuitem', { name: lastItem }).waitFor();
}

async function openRowMenu(page: Page, channel: string, item: string) {
  // On the channel itself: a voice row also lists the people in it, who have their own menu.
  await row(page, channel).locator('.channel-item').click({ button: 'right' });
  await page.getByRole('menuitem', { name: item }).waitFor();
}

const layoutPuts = () => service.control.requests({ method: 'PUT', route: layoutRoute });

/**
 * One screenshot per window size. A resize closes open menus, so `open`
 * (when given) opens what is shown again at each size, and Escape closes it after.
 */
async function shoot(page: Page, name: string, open?: () => Promise<void>) {
  await page.evaluate(() => document.fonts.ready);
  for (const [width, height] of [
    [1280, 800],
    [900, 600],
  ] as const) {
    await page.setViewportSize({ width, height });
    if (open) await open();
    // Let the menu's chevron and the like finish turning.
    await page.waitForTimeout(250);
    const path = screenshotPath(`${name}-${width}x${height}`);
    await page.screenshot({ path });
    console.log(`screenshot: ${path}`);
    const overflow = await page.evaluate(() => {
      const stage = document.querySelector('.app-stage');
      return stage ? stage.scrollHeight - stage.clientHeight + (stage.scrollWidth - stage.clientWidth) : 0;
    });
    expect(overflow, `${name} at ${width}x${height} overflows`).toBe(0);
    if (open) await page.keyboard.press('Escape');
  }
  await page.setViewportSize({ width: 1280, height: 800 });
}

const serverOrder = ['welcome', '[Chat]', 'general', 'random', 'archive', '[Voice]', 'Lobby'];
const movedOrder = ['[Chat]', 'general', 'random', 'archive', 'welcome', '[Voice]', 'Lobby'];

describe('the channel sidebar in a real browser', () => {
  it('saves a drag as one layout, follows on another client, undoes a refused save and keeps a jiggle a click', async () => {
    const [alice, bob] = await Promise.all([signedIn('alice'), signedIn('bob')]);
    await Promise.all([expectTree(alice, serverOrder), expectTree(bob, serverOrder)]);
    await shoot(alice, 'channel-sidebar-en');
    service.control.clearRequests();

    // welcome onto the Chat header: the end of that category.
    await dragOnto(alice, row(alice, 'welcome'), categoryHeader(alice, 'Chat'));
    await expect.poll(() => categoryHeader(alice, 'Chat').getAttribute('class')).toContain('is-drop-active');
    await alice.locator('.channel-layout-drag-preview').waitFor();
    const dragShot = screenshotPath('channel-sidebar-drag-en-1280x800');
    await alice.screenshot({ path: dragShot });
    console.log(`screenshot: ${dragShot}`);
    await alice.mouse.up();

    await expectTree(alice, movedOrder);
    await expect.poll(() => layoutPuts().length).toBe(1);
    const [put] = layoutPuts();
    expect(put!.params).toEqual({ serverId: lounge });
    const body = put!.body as { categories: Array<{ id: string; position: number }>; channels: Array<{ id: string; categoryId: string | null; position: number }> };
    expect(body.categories).toHaveLength(2);
    expect(body.channels).toHaveLength(5);
    // Bob sees the new order without doing anything.
    expect(published.filter((event) => event.target === 'ChannelLayoutChanged')).toEqual([
      { target: 'ChannelLayoutChanged', payload: { serverId: lounge }, audience: { userIds: expect.arrayContaining([bobId]) } },
    ]);
    await expectTree(bob, movedOrder);
    // Alice's own click after the drag opened nothing.
    await expect(alice.locator('.workspace-center').getByRole('heading', { name: 'welcome', exact: true }).count()).resolves.toBe(0);

    // A refused save: the toast, and the server's order back.
    service.control.failNext({ method: 'PUT', path: layoutRoute, status: 500 });
    // The Lobby row also holds the people in it; the drag starts on the channel itself.
    await dragOnto(alice, row(alice, 'Lobby').locator('.channel-item'), alice.locator('.channel-tree > .channel-drop-slot').first());
    await alice.mouse.up();
    await alice.locator('.toast-card.is-error', { hasText: 'The channel order could not be saved.' }).waitFor();
    await expectTree(alice, movedOrder);
    expect(layoutPuts()).toHaveLength(2);
    expect(published.filter((event) => event.target === 'ChannelLayoutChanged')).toHaveLength(1);
    await expectTree(bob, movedOrder);

    // Five pixels of jiggle are a click: random opens and nothing is sent.
    const start = await centreOf(row(alice, 'random'));
    await alice.mouse.move(start.x, start.y);
    await alice.mouse.down();
    await alice.mouse.move(start.x + 3, start.y + 4, { steps: 3 });
    await alice.mouse.up();
    await alice.locator('.workspace-center').getByRole('heading', { name: 'random', exact: true }).waitFor();
    expect(layoutPuts()).toHaveLength(2);
    await expect.poll(() => alice.evaluate(() => document.body.classList.contains('is-channel-dragging'))).toBe(false);

    // The server menu and a channel's menu, as the owner sees them.
    await shoot(alice, 'channel-sidebar-menu-en', () => openServerMenu(alice, 'Delete server'));
    await shoot(alice, 'channel-sidebar-context-en', () => openRowMenu(alice, 'Lobby', 'Permissions'));
  });

  it('reads in Turkish, and a member who may not arrange the channels cannot drag them', async () => {
    const alice = await signedIn('alice', 'tr-TR');
    await shoot(alice, 'channel-sidebar-tr');
    await shoot(alice, 'channel-sidebar-menu-tr', () => openServerMenu(alice, 'Sunucuyu sil'));
    await shoot(alice, 'channel-sidebar-context-tr', async () => {
      await categoryHeader(alice, 'Chat').click({ button: 'right' });
      await alice.getByRole('menuitem', { name: 'İzinler' }).waitFor();
    });

    // Bob moderates but may not arrange: a drag is no drag there.
    const bob = await signedIn('bob', 'tr-TR');
    await expectTree(bob, serverOrder);
    await dragOnto(bob, row(bob, 'welcome'), categoryHeader(bob, 'Chat'));
    await expect(bob.evaluate(() => document.body.classList.contains('is-channel-dragging'))).resolves.toBe(false);
    await expect(bob.locator('.channel-layout-drag-preview').count()).resolves.toBe(0);
    await bob.mouse.up();
    await expectTree(bob, serverOrder);
    expect(layoutPuts()).toHaveLength(0);
    // A moderator reaches the settings (for the moderation tabs), invites, and leaves.
    await openServerMenu(bob, 'Sunucudan ayrıl');
    await expect(bob.getByRole('menuitem').allTextContents()).resolves.toEqual(['Sunucu ayarları', 'Davet oluştur', 'Sunucudan ayrıl']);
    await bob.keyboard.press('Escape');
    await shoot(bob, 'channel-sidebar-member-tr', () => openServerMenu(bob, 'Sunucudan ayrıl'));
  });
});
