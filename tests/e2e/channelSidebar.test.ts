// The channel sidebar in Debian's Chromium against the local service: alice
// drags a channel onto a category header, the service gets the whole layout
// in one request and bob's sidebar follows over the hub; a refused save puts
// the server's order back; a small jiggle on a channel opens it. Screenshots
// of the tree, a drag and the menus in English and Turkish, at the default
// window size and at the 900 x 600 minimum.
import { fixtureCredentials, fixtureIds, socialFixtureIds } from '@quorvel/local-service';
import type { Page } from 'playwright-core';
import { beforeAll, beforeEach, describe, expect, it } from 'vitest';

import { browserSuite } from './support/browserSuite';
import { categoryHeader, channelRow as row, expectTree, openChannel, sidebar } from './support/channelTree';
import { centreOf, dragOnto } from './support/pointer';
import { saveScreenshot, screenshotBothSizes, stageOverflow } from './support/screenshots';

const { lounge } = fixtureIds.servers;
const { bob: bobId } = fixtureIds.users;
const layoutRoute = '/api/servers/{serverId}/channels/layout';

const suite = browserSuite();
let published: Array<{ target: string; payload: unknown; audience: unknown }> = [];

beforeAll(() => {
  const { core } = suite.service;
  const publish = core.publish;
  core.publish = (target, payload, audience) => {
    published.push({ target, payload, audience });
    publish(target, payload, audience);
  };
});

beforeEach(() => {
  published = [];
});

async function signedIn(who: 'alice' | 'bob', locale = 'en-US'): Promise<Page> {
  const page = await suite.signedInPage(fixtureCredentials[who], { locale });
  await page.locator('.channel-tree .channel-item').first().waitFor();
  return page;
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

const layoutPuts = () => suite.service.control.requests({ method: 'PUT', route: layoutRoute });

/**
 * One screenshot per window size. A resize closes open menus, so `open`
 * (when given) opens what is shown again at each size, and Escape closes it after.
 */
async function shoot(page: Page, name: string, open?: () => Promise<void>) {
  await screenshotBothSizes(page, name, {
    open,
    // Let the menu's chevron and the like finish turning.
    settle: 250,
    after: async ({ width, height }) => {
      expect(await stageOverflow(page), `${name} at ${width}x${height} overflows`).toBe(0);
      if (open) await page.keyboard.press('Escape');
    },
  });
}

const serverOrder = ['welcome', '[Chat]', 'general', 'random', 'archive', '[Voice]', 'Lobby'];
const movedOrder = ['[Chat]', 'general', 'random', 'archive', 'welcome', '[Voice]', 'Lobby'];

describe('the channel sidebar in a real browser', () => {
  it('saves a drag as one layout, follows on another client, undoes a refused save and keeps a jiggle a click', async () => {
    const [alice, bob] = await Promise.all([signedIn('alice'), signedIn('bob')]);
    await Promise.all([expectTree(alice, serverOrder), expectTree(bob, serverOrder)]);
    // Away from welcome, the channel she drags: her click at the end of the drag must open nothing.
    await openChannel(alice, 'general', socialFixtureIds.channels.general);
    await shoot(alice, 'channel-sidebar-en');
    suite.service.control.clearRequests();

    // welcome onto the Chat header: the end of that category.
    await dragOnto(alice, row(alice, 'welcome'), categoryHeader(alice, 'Chat'));
    await expect.poll(() => categoryHeader(alice, 'Chat').getAttribute('class')).toContain('is-drop-active');
    await alice.locator('.channel-layout-drag-preview').waitFor();
    await saveScreenshot(alice, 'channel-sidebar-drag-en-1280x800');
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
    suite.service.control.failNext({ method: 'PUT', path: layoutRoute, status: 500 });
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
