// The server settings in Debian's Chromium against the local service: alice
// renames the lounge (her dock and bob's show the new name), gives it an icon
// (picked twice, uploaded twice) and a banner, lifts dave's ban (the count
// drops with no new fetch of the bans), uploads party.GIF as an animated emoji,
// and deletes the invite she just made (the card falls back to the next one).
// She bans carol from the member menu, finds the ban in the bans tab, lifts
// it, and carol joins again by invite.
// Screenshots of every tab in English and Turkish, at 1280 x 800 and 900 x 600.
import { fixtureCredentials, fixtureIds, fixtureInviteCodes, seedServerAdmin } from '@quorvel/local-service';
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';

import { browserSuite } from './support/browserSuite';
import { expectOverlayOnTop } from './support/overlay';
import { expectInsideWindow, screenshotBothSizes } from './support/screenshots';

const { lounge } = fixtureIds.servers;
const { alice, carol, dave } = fixtureIds.users;
const png = Buffer.from('iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==', 'base64');
const gif = Buffer.from('R0lGODlhAQABAIAAAP///wAAACH5BAEAAAAALAAAAAABAAEAAAICRAEAOw==', 'base64');

const suite = browserSuite({
  seed: (service) => {
    const now = Date.now();
    seedServerAdmin(
      service.core.state,
      [
        { serverId: lounge, userId: dave, actorId: alice, reason: 'Spam in #welcome', lifted: true },
        { serverId: lounge, userId: dave, actorId: alice, reason: 'Spam again' },
      ],
      new Date(now - 86_400_000).toISOString(),
    );
    service.core.state.members.get(lounge)!.get(carol)!.timedOutUntil = new Date(now + 3 * 3_600_000).toISOString();
  },
});

type Who = keyof typeof fixtureCredentials;

async function signedIn(who: Who, locale = 'en-US'): Promise<Page> {
  const page = await suite.signedInPage(fixtureCredentials[who], { locale });
  await page.locator('.channel-tree .channel-item').first().waitFor();
  return page;
}

const dialog = (page: Page) => page.getByRole('dialog');
const dockButton = (page: Page, name: string) => page.locator(`nav.server-dock .server-dock-button[aria-label="${name}"]`);

async function openSettings(page: Page, item: string) {
  await page.locator('aside.channel-panel .channel-server-trigger').click();
  await page.getByRole('menuitem', { name: item }).click();
  await dialog(page).waitFor();
}

async function openTab(page: Page, name: string) {
  await dialog(page).locator('.settings-nav-button', { hasText: name }).click();
  await dialog(page).locator('.settings-nav-button.is-active', { hasText: name }).waitFor();
}

/** The open settings at both window sizes: they fit the window and scroll inside themselves, the general tab's Save in view. */
async function shoot(page: Page, name: string) {
  await screenshotBothSizes(page, `server-settings/${name}`, {
    settle: 200,
    after: async (size) => {
      await expectInsideWindow(page, '.server-settings-shell', name, size);
      if (!name.startsWith('general')) return;
      const save = (await dialog(page).locator('.server-settings-general > .modal-actions button').boundingBox())!;
      const shell = (await page.locator('.server-settings-shell').boundingBox())!;
      expect(save.y + save.height, `${name} at ${size.width}x${size.height}: Save lies below the dialog`).toBeLessThanOrEqual(shell.y + shell.height);
    },
  });
}

const toast = (page: Page, text: string) => page.locator('.toast-card', { hasText: text }).first().waitFor();

describe('the server settings in a real browser', () => {
  it('renames, uploads an icon twice, lifts a ban, uploads an animated emoji and falls back to the next invite', async () => {
    const [owner, bob] = await Promise.all([signedIn('alice'), signedIn('bob')]);

    await openSettings(owner, 'Server settings');
    await shoot(owner, 'general-en');
    const name = dialog(owner).getByLabel('Server name');
    await name.fill('  Night Owls  ');
    await dialog(owner).getByRole('button', { name: 'Save' }).click();
    await dialog(owner).waitFor({ state: 'detached' });
    await dockButton(owner, 'Night Owls').waitFor();
    await dockButton(bob, 'Night Owls').waitFor();
    await expect(bob.locator('aside.channel-panel .channel-server-trigger').textContent()).resolves.toContain('Night Owls');
    expect(suite.service.core.state.servers.get(lounge)!.name).toBe('Night Owls');

    // The icon, picked twice: the same file uploads again.
    await openSettings(owner, 'Server settings');
    suite.service.control.clearRequests();
    const icon = { name: 'owl.png', mimeType: 'image/png', buffer: png };
    await dialog(owner).getByTestId('server-icon-input').setInputFiles(icon);
    await toast(owner, 'Server avatar updated');
    await expect.poll(() => dockButton(owner, 'Night Owls').locator('img').getAttribute('src')).toMatch(/\/owl\.png$/);
    const firstIcon = await dockButton(owner, 'Night Owls').locator('img').getAttribute('src');
    await dialog(owner).getByTestId('server-icon-input').setInputFiles(icon);
    await expect.poll(() => suite.service.control.requests({ method: 'POST', route: '/api/servers/{serverId}/icon/complete' }).length).toBe(2);
    await expect.poll(() => dockButton(owner, 'Night Owls').locator('img').getAttribute('src')).not.toBe(firstIcon);
    await dialog(owner).getByTestId('server-banner-input').setInputFiles({ name: 'night.png', mimeType: 'image/png', buffer: png });
    await toast(owner, 'Server banner updated');
    await expect.poll(() => dialog(owner).getByTestId('server-media-banner').evaluate((node) => getComputedStyle(node).backgroundImage)).toContain('night.png');
    await dockButton(bob, 'Night Owls').locator('img').waitFor();

    await openTab(owner, 'Moderation');
    await dialog(owner).locator('.moderation-list-item', { hasText: 'Carol' }).waitFor();
    await dialog(owner).locator('.moderation-log-item').first().waitFor();
    await shoot(owner, 'moderation-en');

    // Lifting dave's ban: the count drops from the answer alone.
    await openTab(owner, 'Bans');
    const count = dialog(owner).getByTestId('ban-active-count');
    await expect.poll(() => count.textContent()).toBe('1 active');
    await shoot(owner, 'bans-en');
    suite.service.control.clearRequests();
    await dialog(owner).getByRole('button', { name: 'Lift ban' }).click();
    await expect.poll(() => count.textContent()).toBe('0 active');
    await toast(owner, 'Lifted ban for Dave');
    expect(suite.service.control.requests({ method: 'DELETE', route: '/api/servers/{serverId}/members/{userId}/ban' })).toHaveLength(1);
    expect(suite.service.control.requests({ method: 'GET', route: '/api/servers/{serverId}/bans' })).toHaveLength(0);

    await openTab(owner, 'Emojis');
    await dialog(owner).getByPlaceholder('party_parrot').fill('  party ');
    await dialog(owner).getByTestId('emoji-file-input').setInputFiles({ name: 'party.GIF', mimeType: 'image/gif', buffer: gif });
    await dialog(owner).getByRole('button', { name: 'Create emoji' }).click();
    await toast(owner, 'Emoji created');
    await dialog(owner).locator('.emoji-card', { hasText: 'party' }).getByText('Animated').waitFor();
    const created = suite.service.control.requests({ method: 'POST', route: '/api/servers/{serverId}/emojis' });
    expect(created.at(-1)!.body).toMatchObject({ name: 'party', isAnimated: true });
    await expect(dialog(owner).locator('.emoji-upload-filename').textContent()).resolves.toBe('No file chosen');
    await shoot(owner, 'emojis-en');

    // The invite made here shows on the card; deleted, the card shows the next of the list.
    await openTab(owner, 'Invites');
    const card = dialog(owner).getByTestId('invite-settings-card');
    await dialog(owner).locator('.invite-settings-list-item').first().waitFor();
    await dialog(owner).getByRole('button', { name: 'Create 24-hour link' }).click();
    await toast(owner, '24-hour invite link created');
    const rows = dialog(owner).locator('.invite-settings-list-item');
    const newest = (await rows.first().locator('.invite-settings-code').textContent())!;
    const next = (await rows.nth(1).locator('.invite-settings-code').textContent())!;
    await expect.poll(() => card.locator('.invite-modal-code').textContent()).toBe(newest);
    await shoot(owner, 'invites-en');
    await rows.first().getByRole('button', { name: 'Delete' }).click();
    await toast(owner, 'Invite link deleted');
    await expect.poll(() => card.locator('.invite-modal-code').textContent()).toBe(next);
    await expect.poll(() => rows.first().locator('.invite-settings-code').textContent()).toBe(next);

    await openTab(owner, 'Roles');
    await shoot(owner, 'roles-en');
    await openTab(owner, 'Permissions');
    await shoot(owner, 'permissions-en');
  }, 150_000);

  it('bans from the member menu, lists the ban in the tab, lifts it there, and the member joins again', async () => {
    const [owner, member] = await Promise.all([signedIn('alice'), signedIn('carol')]);
    await owner.locator(`.members-panel .member-card[data-user-id="${carol}"]`).click({ button: 'right' });
    const menu = owner.locator('.member-context-menu');
    await expectOverlayOnTop(menu, 'member menu');
    await menu.getByRole('menuitem', { name: 'Ban' }).click();
    const confirm = owner.getByRole('dialog');
    await expectOverlayOnTop(confirm, 'ban confirmation');
    await confirm.locator('textarea').fill('Too loud');
    await confirm.getByRole('button', { name: 'Ban' }).click();
    await confirm.waitFor({ state: 'detached' });
    await dockButton(member, 'Quorvel Lounge').waitFor({ state: 'detached' });

    // Toasts stand above dialogs on purpose; the check waits for the ban's toast to go.
    await expect.poll(() => owner.locator('.toast-card').count(), { timeout: 15_000 }).toBe(0);
    await openSettings(owner, 'Server settings');
    await expectOverlayOnTop(dialog(owner), 'server settings');
    await openTab(owner, 'Bans');
    const card = dialog(owner).locator('.ban-card', { hasText: 'Carol' });
    await card.getByText('Reason: Too loud').waitFor();
    // Dave's seeded ban is the other active one.
    await expect.poll(() => dialog(owner).getByTestId('ban-active-count').textContent()).toBe('2 active');
    await card.getByRole('button', { name: 'Lift ban' }).click();
    await toast(owner, 'Lifted ban for Carol');
    await card.getByText('Archived').waitFor();
    await openTab(owner, 'Moderation');
    await expect.poll(() => dialog(owner).locator('.moderation-log-item').allTextContents()).toEqual(
      expect.arrayContaining([expect.stringContaining('Ban lifted'), expect.stringContaining('Ban')]),
    );

    await member.locator('nav.server-dock').getByRole('button', { name: 'Create or join a server' }).click();
    await dialog(member).getByRole('tab', { name: 'Join' }).click();
    await dialog(member).getByLabel('Invite code or link').fill(fixtureInviteCodes.lounge);
    await dialog(member).getByLabel('Invite code or link').press('Enter');
    await dialog(member).waitFor({ state: 'detached' });
    await dockButton(member, 'Quorvel Lounge').waitFor();
    expect(suite.service.core.state.members.get(lounge)?.has(carol)).toBe(true);
  }, 90_000);

  it('reads in Turkish', async () => {
    const owner = await signedIn('alice', 'tr-TR');
    await openSettings(owner, 'Sunucu ayarları');
    await shoot(owner, 'general-tr');
    for (const [tab, file, ready] of [
      ['Moderasyon', 'moderation-tr', '.moderation-log-item'],
      ['Yasaklar', 'bans-tr', '.ban-card'],
      ['Emojiler', 'emojis-tr', '.emoji-create-card'],
      ['Davetler', 'invites-tr', '.invite-settings-list-item'],
      ['Roller', 'roles-tr', '.role-list-item'],
    ] as const) {
      await openTab(owner, tab);
      await dialog(owner).locator(ready).first().waitFor();
      await expectOverlayOnTop(dialog(owner), file);
      await shoot(owner, file);
    }
  }, 120_000);
});
