// The channel sidebar's dialogs in Debian's Chromium against the local
// service: alice creates a voice channel from the slot between the first and
// second channel of a category (one layout save puts it second), renames a
// channel that bob then sees renamed, edits a category's permissions, and
// prepares an invite that dave joins with. Screenshots of the channel, the
// category and the invite dialog in English and Turkish, at 1280 x 800 and at
// the 900 x 600 minimum.
import { fixtureCredentials, fixtureIds } from '@quorvel/local-service';
import type { Locator, Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';

import { browserSuite } from './support/browserSuite';
import { expectOverlayOnTop } from './support/overlay';
import { categoryHeader, channelRow as row, expectTree, sidebar } from './support/channelTree';
import { expectInsideWindow, screenshotBothSizes } from './support/screenshots';

const { lounge } = fixtureIds.servers;
const layoutRoute = '/api/servers/{serverId}/channels/layout';

const suite = browserSuite();

type Who = keyof typeof fixtureCredentials;

async function signedIn(who: Who, locale = 'en-US', ready = '.channel-tree .channel-item'): Promise<Page> {
  const page = await suite.signedInPage(fixtureCredentials[who], { locale });
  await page.locator(ready).first().waitFor();
  return page;
}

const dialog = (page: Page) => page.getByRole('dialog');

async function chooseFrom(page: Page, target: Locator, item: string) {
  await target.click({ button: 'right' });
  await page.getByRole('menuitem', { name: item }).click();
}

/** The Chat category's slot between its first and second channel. */
const secondSlotOfChat = (page: Page) =>
  sidebar(page).locator('.channel-category-block', { has: page.locator('.channel-category-row', { hasText: 'Chat' }) }).locator('.channel-category-children .channel-drop-slot').nth(1);

async function openServerMenuItem(page: Page, item: string) {
  await sidebar(page).locator('.channel-server-trigger').click();
  await page.getByRole('menuitem', { name: item }).click();
}

/** The open dialog at both window sizes; it must fit the window and scroll inside itself, never the page. */
async function shoot(page: Page, name: string) {
  await screenshotBothSizes(page, `channel-dialogs/${name}`, {
    settle: 200,
    after: async (size) => {
      await expectInsideWindow(page, '.modal-shell', name, size);
      // Toasts stand above dialogs on purpose; a click puts them away first.
      await page.locator('.toast-card').evaluateAll((cards) => cards.forEach((card) => (card as HTMLElement).click()));
      await expectOverlayOnTop(page.locator('.modal-shell'), `${name} at ${size.width}x${size.height}`);
    },
  });
}

const serverOrder = ['welcome', '[Chat]', 'general', 'random', 'archive', '[Voice]', 'Lobby'];

describe('the channel dialogs in a real browser', () => {
  it('places a new voice channel with one layout save, renames for everyone, edits permissions, and invites dave', async () => {
    const [alice, bob] = await Promise.all([signedIn('alice'), signedIn('bob')]);
    await Promise.all([expectTree(alice, serverOrder), expectTree(bob, serverOrder)]);
    suite.service.control.clearRequests();

    // Between general and random: the new channel lands second in Chat.
    await chooseFrom(alice, secondSlotOfChat(alice), 'Create channel');
    const create = dialog(alice);
    await expect(create.getByText('Add a new channel inside "Chat".').count()).resolves.toBe(1);
    await create.getByLabel('Name').fill('standup');
    await create.getByLabel('Channel type').selectOption('voice');
    await create.getByLabel('Topic').fill('Daily check-in at nine. '.repeat(8));
    await expect(create.getByLabel('Topic').inputValue()).resolves.toHaveLength(120);
    await shoot(alice, 'channel-create-en');
    await create.getByRole('button', { name: 'Create' }).click();
    await create.waitFor({ state: 'detached' });
    const placed = ['welcome', '[Chat]', 'general', 'standup', 'random', 'archive', '[Voice]', 'Lobby'];
    await expectTree(alice, placed);
    await expectTree(bob, placed);
    const puts = suite.service.control.requests({ method: 'PUT', route: layoutRoute });
    expect(puts).toHaveLength(1);
    const chat = (puts[0]!.body as { channels: Array<{ id: string; categoryId: string | null; position: number }> }).channels
      .filter((entry) => entry.categoryId !== null)
      .sort((a, b) => a.position - b.position);
    const standup = [...suite.service.core.state.channels.values()].find((channel) => channel.name === 'standup')!;
    expect(standup).toMatchObject({ type: 'voice', position: 1, serverId: lounge });
    expect(chat.some((entry) => entry.id === standup.id && entry.position === 1)).toBe(true);

    // A rename shows in bob's sidebar without him doing anything.
    await chooseFrom(alice, row(alice, 'random'), 'Settings');
    await dialog(alice).getByLabel('Name').fill('  offtopic ');
    await dialog(alice).getByRole('button', { name: 'Save' }).click();
    await dialog(alice).waitFor({ state: 'detached' });
    const renamed = ['welcome', '[Chat]', 'general', 'standup', 'offtopic', 'archive', '[Voice]', 'Lobby'];
    await expectTree(bob, renamed);
    await expectTree(alice, renamed);

    // A category's rules: Save waits for the stored ones, then sends what changed.
    await chooseFrom(alice, categoryHeader(alice, 'Voice'), 'Permissions');
    const rules = dialog(alice);
    await expect.poll(() => rules.getByRole('button', { name: 'Save permissions' }).isEnabled()).toBe(true);
    await rules.getByLabel('Add a rule for a role').selectOption({ label: 'Moderator' });
    await rules.getByRole('button', { name: 'Add' }).first().click();
    await rules.getByRole('region', { name: 'Moderator' }).getByRole('group', { name: 'Allow' }).getByRole('button', { name: 'Move members' }).click();
    await rules.getByRole('region', { name: '@everyone' }).getByRole('group', { name: 'Deny' }).getByRole('button', { name: 'Stream' }).click();
    await shoot(alice, 'category-permissions-en');
    await rules.getByRole('button', { name: 'Save permissions' }).click();
    await alice.locator('.toast-card', { hasText: 'Permissions updated' }).waitFor();
    const voiceCategory = [...suite.service.core.state.categories.values()].find((category) => category.name === 'Voice')!;
    expect(suite.service.core.state.overrides?.get(voiceCategory.id)?.map(({ targetType, allowPermissions, denyPermissions }) => ({ targetType, allowPermissions, denyPermissions }))).toEqual([
      { targetType: 'Everyone', allowPermissions: [], denyPermissions: ['Stream'] },
      { targetType: 'Role', allowPermissions: ['MoveMembers'], denyPermissions: [] },
    ]);

    // The invite dialog prepares one invite; dave joins with its code.
    suite.service.control.clearRequests();
    await openServerMenuItem(alice, 'Create invite');
    const invite = dialog(alice);
    const code = (await invite.locator('.invite-modal-code').filter({ hasNotText: 'Preparing' }).textContent({ timeout: 10_000 }))!.trim();
    await expect(invite.locator('.invite-modal-link').textContent()).resolves.toMatch(new RegExp(`/en/invite/${code}$`));
    await shoot(alice, 'invite-en');
    expect(suite.service.control.requests({ method: 'POST', route: '/api/servers/{serverId}/invites' })).toHaveLength(1);
    await invite.getByRole('button', { name: 'Close' }).click();

    const dave = await signedIn('dave', 'en-US', '.server-dock');
    await dave.locator('nav.server-dock').getByRole('button', { name: 'Create or join a server' }).click();
    await dialog(dave).getByRole('tab', { name: 'Join' }).click();
    await dialog(dave).getByLabel('Invite code or link').fill(code);
    await dialog(dave).getByLabel('Invite code or link').press('Enter');
    await dialog(dave).waitFor({ state: 'detached' });
    await dave.locator('nav.server-dock .server-dock-button[aria-label="Quorvel Lounge"]').waitFor();
    expect(suite.service.core.state.members.get(lounge)?.has(fixtureIds.users.dave)).toBe(true);
  });

  it('reads in Turkish', async () => {
    const alice = await signedIn('alice', 'tr-TR');
    await chooseFrom(alice, secondSlotOfChat(alice), 'Kanal oluştur');
    await dialog(alice).getByLabel('Ad').fill('toplantı-odası');
    await dialog(alice).getByLabel('Kanal türü').selectOption('voice');
    await shoot(alice, 'channel-create-tr');
    await dialog(alice).getByRole('button', { name: 'İptal' }).click();

    await chooseFrom(alice, categoryHeader(alice, 'Chat'), 'İzinler');
    await expect.poll(() => dialog(alice).getByRole('button', { name: 'İzinleri kaydet' }).isEnabled()).toBe(true);
    await dialog(alice).getByLabel('Bir üye için kural ekle').selectOption({ label: 'Caz' });
    await dialog(alice).getByRole('button', { name: 'Ekle' }).nth(1).click();
    await shoot(alice, 'category-permissions-tr');
    await dialog(alice).getByRole('button', { name: 'İptal' }).click();

    await openServerMenuItem(alice, 'Davet oluştur');
    await dialog(alice).locator('.invite-modal-code').filter({ hasNotText: 'Hazırlanıyor' }).waitFor();
    await expect(dialog(alice).locator('.invite-modal-link').textContent()).resolves.toMatch(/\/tr\/invite\//);
    await shoot(alice, 'invite-tr');
  });
});
