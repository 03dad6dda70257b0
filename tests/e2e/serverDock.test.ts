// The server dock in a real browser against the local service: creating a
// server, joining one by a pasted web invite link (twice), deleting the open
// server by its name typed with spaces around it, and what another member
// sees. Screenshots of the dock and its dialogs, in English and Turkish, at
// the window's full and its smallest size, go to .test-results/screenshots/server-dock.
import { fixtureCredentials, fixtureIds } from '@quorvel/local-service';
import type { Locator, Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';

import { fullSize as full, smallestSize as smallest, type Size, browserSuite } from './support/browserSuite';
import { expectOverlayOnTop } from './support/overlay';
import { saveScreenshot } from './support/screenshots';
import { callAs } from './support/serviceCalls';

const suite = browserSuite();

type Who = keyof typeof fixtureCredentials;

/** A signed-in page of its own (storage is per context), in the given language and window size. */
async function signedIn(who: Who, options: { locale?: string; size?: Size } = {}): Promise<Page> {
  const page = await suite.signedInPage(fixtureCredentials[who], { locale: options.locale, viewport: options.size });
  await page.locator('.server-dock').waitFor();
  return page;
}

const dock = (page: Page) => page.locator('nav.server-dock');
const dockNames = (page: Page) => dock(page).locator('.server-dock-list .server-dock-button:not(.is-home)').evaluateAll((buttons) => buttons.map((button) => button.getAttribute('aria-label')));
const serverButton = (page: Page, name: string) => dock(page).locator(`.server-dock-button[aria-label="${name}"]`);
const activeName = (page: Page) => dock(page).locator('.server-dock-button.is-active:not(.is-home)').getAttribute('aria-label');

const shoot = (page: Page, name: string) => saveScreenshot(page, `server-dock/${name}`);

/** An invite of the server, as its owner would send one to a friend. */
async function inviteCode(owner: Who, serverId: string, friendId: string): Promise<string> {
  const path = `/api/servers/${serverId}/invites/direct-messages`;
  const response = await callAs(suite.service, fixtureCredentials[owner], 'POST', path, { targetUserId: friendId });
  expect(response.ok, path).toBe(true);
  return ((await response.json()) as { invite: { code: string } }).invite.code;
}

async function joinByLink(page: Page, link: string): Promise<Locator> {
  await dock(page).getByRole('button', { name: 'Create or join a server' }).click();
  const dialog = page.getByRole('dialog');
  await dialog.getByRole('tab', { name: 'Join' }).click();
  await dialog.getByLabel('Invite code or link').fill(link);
  await dialog.getByLabel('Invite code or link').press('Enter');
  return dialog;
}

describe('server dock', () => {
  it('creates, joins by a web invite link, refuses a second join, and deletes the open server', async () => {
    const alice = await signedIn('alice');
    const bob = await signedIn('bob');
    await expect.poll(() => activeName(alice)).toBe('Quorvel Lounge');
    expect(await dockNames(alice)).toEqual(['Quorvel Lounge', 'Study Hall']);

    // Created: last in the dock, and the open server stays open.
    await dock(alice).getByRole('button', { name: 'Create or join a server' }).click();
    const create = alice.getByRole('dialog', { name: 'Create your server' });
    await create.getByLabel('Server name').fill('  Night Shift  ');
    await shoot(alice, 'en-1280-create');
    await create.getByRole('button', { name: 'Create server' }).click();
    await create.waitFor({ state: 'detached' });
    await expect.poll(() => dockNames(alice)).toEqual(['Quorvel Lounge', 'Study Hall', 'Night Shift']);
    expect(await activeName(alice)).toBe('Quorvel Lounge');
    await expect(serverButton(alice, 'Night Shift').locator('[data-initials]').getAttribute('data-initials')).resolves.toBe('NS');

    // Bob sees it only once he has joined, by the link alice sent him.
    const nightShift = [...suite.service.core.state.servers.values()].find((server) => server.name === 'Night Shift')!;
    expect(nightShift.ownerId).toBe(fixtureIds.users.alice);
    const link = `${suite.service.origin}/en/invite/${await inviteCode('alice', nightShift.id, fixtureIds.users.bob)}?ref=dm`;
    await bob.reload();
    await bob.locator('.server-dock').waitFor();
    await expect.poll(() => dockNames(bob)).toEqual(['Quorvel Lounge', 'Study Hall']);
    const joined = await joinByLink(bob, link);
    await joined.waitFor({ state: 'detached' });
    await expect.poll(() => dockNames(bob)).toEqual(['Quorvel Lounge', 'Study Hall', 'Night Shift']);

    const again = await joinByLink(bob, link);
    await expect(again.locator('.field-error').textContent()).resolves.toBe('You are already a member of this server.');
    await shoot(bob, 'en-1280-join-already-member');
    await again.getByRole('button', { name: 'Close' }).click();
    expect(await dockNames(bob)).toEqual(['Quorvel Lounge', 'Study Hall', 'Night Shift']);

    // Deleting the open server by its name typed with spaces opens the first one left.
    await serverButton(alice, 'Quorvel Lounge').click({ button: 'right' });
    await shoot(alice, 'en-1280-menu');
    await alice.getByRole('menuitem', { name: 'Delete server' }).click();
    const remove = alice.getByRole('dialog', { name: 'Delete the server' });
    const confirm = remove.getByRole('button', { name: 'Delete server' });
    await remove.getByLabel('Server name').fill('quorvel lounge');
    await expect(confirm.isDisabled()).resolves.toBe(true);
    await remove.getByLabel('Server name').fill('  Quorvel Lounge  ');
    await shoot(alice, 'en-1280-delete');
    await confirm.click();
    await remove.waitFor({ state: 'detached' });
    await alice.locator('.toast-stack').getByText('Server deleted').waitFor();
    await expect.poll(() => dockNames(alice)).toEqual(['Study Hall', 'Night Shift']);
    await expect.poll(() => activeName(alice)).toBe('Study Hall');
    expect(suite.service.core.state.servers.has(fixtureIds.servers.lounge)).toBe(false);
  });

  it.each([
    ['en', 'en-US'],
    ['tr', 'tr-TR'],
  ] as const)('reads well in %s at the full and the smallest window size', async (language, locale) => {
    // Dave belongs to no server: the centre invites him to create or join one.
    const dave = await signedIn('dave', { locale });
    const alice = await signedIn('alice', { locale });
    for (const size of [full, smallest]) {
      const tag = `${language}-${size.width}`;
      await dave.setViewportSize(size);
      await alice.setViewportSize(size);

      await dave.locator('.empty-shell').waitFor();
      await shoot(dave, `${tag}-empty`);
      await dave.locator('.empty-shell .primary-button').click();
      await dave.locator('.modal-tab').nth(1).click();
      await dave.locator('.create-server-modal .field-input').fill('bad-code');
      await dave.locator('.create-server-modal .field-input').press('Enter');
      await dave.locator('.create-server-modal .field-error').waitFor();
      await expectOverlayOnTop(dave.getByRole('dialog'), `${tag} create or join`);
      await shoot(dave, `${tag}-join-error`);
      await dave.locator('.create-server-modal .ghost-button-inline').click();

      await serverButton(alice, 'Study Hall').click({ button: 'right' });
      await expectOverlayOnTop(alice.locator('.channel-context-menu'), `${tag} dock menu`);
      await shoot(alice, `${tag}-menu`);
      await serverButton(alice, 'Quorvel Lounge').click({ button: 'right' });
      await alice.locator('.channel-context-item.is-danger').click();
      await alice.locator('.channel-manage-modal .field-input').fill('Quorvel Lounge');
      await expectOverlayOnTop(alice.getByRole('dialog'), `${tag} delete server`);
      await shoot(alice, `${tag}-delete`);

      // Nothing of the dock spills out of the rail, nor the dialog out of the window.
      const boxes = await alice.evaluate(() => {
        const rect = (selector: string) => document.querySelector(selector)!.getBoundingClientRect().toJSON() as DOMRect;
        return { dock: rect('.server-dock'), rail: rect('.workspace-bottom-rail'), dialog: rect('.channel-manage-modal'), width: innerWidth, height: innerHeight };
      });
      expect(boxes.dock.right).toBeLessThanOrEqual(boxes.rail.right);
      expect(boxes.dock.bottom).toBeLessThanOrEqual(boxes.rail.bottom);
      expect(boxes.dialog.bottom).toBeLessThanOrEqual(boxes.height);
      expect(boxes.dialog.right).toBeLessThanOrEqual(boxes.width);
      await alice.locator('.channel-manage-modal .ghost-button-inline').click();
    }
  });
});
