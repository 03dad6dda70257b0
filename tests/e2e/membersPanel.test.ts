// The members panel and its member menu in Debian's Chromium against the local
// service, on a seeded server of 300 members: a role toggled from the menu
// shows at once and moves Bob's card under the role; a refused toggle comes
// back with a toast; an invalid custom timeout sends nothing, a preset one
// times Bob out; scrolling loads the whole directory. Screenshots of the panel
// with the menu and a submenu open, in English and Turkish at 1280 x 800 and 900 x 600.
import { crowdFixtureIds, crowdSeed, fixtureCredentials, fixtureIds } from '@quorvel/local-service';
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';

import { fullSize, browserSuite } from './support/browserSuite';
import { expectOverlayOnTop } from './support/overlay';
import { saveScreenshot } from './support/screenshots';
import { callAs } from './support/serviceCalls';
import { submitSignIn } from './support/webClient';

const { bob } = fixtureIds.users;
const crowd = crowdFixtureIds.server;
const rolesRoute = '/api/servers/{serverId}/members/{userId}/roles';
const timeoutRoute = '/api/servers/{serverId}/members/{userId}/timeout';

const suite = browserSuite({
  seed: async (service) => {
    service.control.seed(crowdSeed());
    // Bob is online, so a role moves his card between groups.
    await callAs(service, fixtureCredentials.bob, 'PATCH', '/api/users/me', { status: 'online' });
  },
});
let page: Page;

async function openCrowdAsAlice(locale = 'en-US', viewport = fullSize) {
  page = await suite.signedInPage(fixtureCredentials.alice, { locale, viewport });
  await page.locator('nav.server-dock').getByRole('button', { name: 'Crowd Hall' }).click();
  await bobsCard().waitFor();
}

const panel = () => page.locator('.members-panel');
const bobsCard = () => panel().locator(`.member-card[data-user-id="${bob}"]`);
const groupOf = async () => bobsCard().evaluate((card) => card.closest('.member-group')?.getAttribute('aria-label'));
const menu = () => page.locator('.member-context-menu');
const crewRow = () => menu().locator('.member-role-menu-item', { hasText: 'Crew' });
const toasts = () => page.locator('.toast-stack, [role="status"], [role="alert"]').allTextContents();
const requests = (method: string, route: string) => suite.service.control.requests({ method, route });

async function openBobsMenu() {
  await bobsCard().click({ button: 'right' });
  await menu().waitFor();
}

/** Twelve roles in all: the "Manage roles" list is taller than its submenu. */
async function twelveRoles() {
  for (let count = 2; count < 12; count += 1) await callAs(suite.service, fixtureCredentials.alice, 'POST', `/api/servers/${crowd}/roles`);
}

/** Opens the roles submenu, wheels its list to the end and checks the menu stayed; gives the last row's box. */
async function scrollTheRoleList() {
  await menu().locator('.member-context-manage', { hasText: 'Manage roles' }).hover();
  const list = menu().locator('.member-role-submenu-list').first();
  await list.waitFor();
  await expectOverlayOnTop(menu(), 'the member menu');
  await expectOverlayOnTop(menu().locator('.member-role-submenu').first(), 'the roles submenu');
  const box = (await list.boundingBox())!;
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
  for (let step = 0; step < 6; step += 1) await page.mouse.wheel(0, 120);
  await expect.poll(() => list.evaluate((element) => element.scrollTop)).toBeGreaterThan(0);
  expect(await menu().count()).toBe(1);
  expect(await list.locator('.member-role-menu-item').count()).toBe(12);
  await expect.poll(() => list.evaluate((element) => Math.ceil(element.scrollTop + element.clientHeight) >= element.scrollHeight)).toBe(true);
}

describe('members panel in a real browser', () => {
  it('a role toggled from the menu shows at once and regroups Bob; a refused one comes back with a toast', async () => {
    await openCrowdAsAlice();
    expect(await groupOf()).toBe('Online');
    await openBobsMenu();
    await menu().locator('.member-context-manage', { hasText: 'Manage roles' }).hover();
    suite.service.control.failNext({ method: 'PUT', path: rolesRoute, delayMs: 800 });
    await crewRow().click();
    // Checked and regrouped before the slow answer arrives.
    await expect(crewRow().getAttribute('aria-checked')).resolves.toBe('true');
    // The row is checked as the request leaves; on a busy machine it may reach the service a moment later.
    await expect.poll(() => requests('PUT', rolesRoute)).toHaveLength(1);
    await expect.poll(groupOf).toBe('Crew');
    await expect.poll(() => crewRow().isDisabled()).toBe(false);

    suite.service.control.failNext({ method: 'PUT', path: rolesRoute, status: 500 });
    await crewRow().click();
    await expect.poll(() => crewRow().getAttribute('aria-checked')).toBe('true');
    await expect.poll(toasts).toContainEqual(expect.stringContaining('The member roles could not be updated.'));
    expect(await groupOf()).toBe('Crew');
  });

  it('Escape in the roles submenu closes only the submenu and gives focus back to its item; a second Escape closes the menu', async () => {
    await openCrowdAsAlice();
    await bobsCard().focus();
    await page.keyboard.press('Shift+F10');
    await menu().waitFor();
    const manageRoles = menu().getByRole('menuitem', { name: 'Manage roles' });
    const focusedText = () => page.evaluate(() => document.activeElement?.textContent?.trim() ?? '');
    for (let step = 0; step < 10 && !(await manageRoles.evaluate((item) => item === document.activeElement)); step += 1) await page.keyboard.press('ArrowDown');
    await page.keyboard.press('ArrowRight');
    const submenu = menu().locator('.member-role-submenu').first();
    await expect.poll(() => submenu.isVisible()).toBe(true);
    expect(await page.evaluate(() => document.activeElement?.getAttribute('role'))).toBe('menuitemcheckbox');

    await page.keyboard.press('Escape');
    await expect.poll(() => submenu.isVisible()).toBe(false);
    expect(await menu().isVisible()).toBe(true);
    await expect(focusedText()).resolves.toContain('Manage roles');
    // The submenu opens again from its item.
    await page.keyboard.press('ArrowRight');
    await expect.poll(() => submenu.isVisible()).toBe(true);
    await page.keyboard.press('ArrowLeft');
    await expect.poll(() => submenu.isVisible()).toBe(false);

    await page.keyboard.press('Escape');
    await menu().waitFor({ state: 'detached' });
    expect(await bobsCard().evaluate((card) => card === document.activeElement)).toBe(true);
  });

  it('an invalid custom timeout sends nothing; a preset one times Bob out', async () => {
    await openCrowdAsAlice();
    await openBobsMenu();
    await menu().getByRole('menuitemcheckbox', { name: 'Timeout' }).click();
    const dialog = page.getByRole('dialog', { name: 'Timeout' });
    await dialog.getByRole('button', { name: 'Custom' }).click();
    await dialog.locator('input[type="datetime-local"]').fill('2001-01-01T10:00');
    await dialog.getByRole('button', { name: 'Timeout', exact: true }).click();
    await expect.poll(toasts).toContainEqual(expect.stringContaining('Choose a valid timeout duration.'));
    expect(requests('PUT', timeoutRoute)).toHaveLength(0);
    expect(await dialog.isVisible()).toBe(true);

    await dialog.getByRole('button', { name: '1 hour' }).click();
    await dialog.getByRole('button', { name: 'Timeout', exact: true }).click();
    await dialog.waitFor({ state: 'detached' });
    expect(requests('PUT', timeoutRoute).map((entry) => entry.body)).toEqual([{ durationMinutes: 60, untilUtc: null, reason: null }]);
    await bobsCard().locator('.member-timeout-mark').waitFor();
    const members = (await (await callAs(suite.service, fixtureCredentials.alice, 'GET', `/api/servers/${crowd}/members`)).json()) as Array<{ userId: string; timedOutUntil: string | null }>;
    const until = Date.parse(members.find((member) => member.userId === bob)?.timedOutUntil ?? '');
    expect(until).toBeGreaterThan(Date.now() + 55 * 60_000);
  });

  it('scrolling the panel loads all 300 members page by page', async () => {
    await openCrowdAsAlice();
    const cards = () => panel().locator('.member-card').count();
    for (let step = 0; step < 30 && (await cards()) < 300; step += 1) {
      await panel().locator('.members-scroll').evaluate((list) => list.scrollTo(0, list.scrollHeight));
      await page.waitForTimeout(100);
    }
    expect(await cards()).toBe(300);
    const cursors = requests('GET', '/api/servers/{serverId}/members/directory').filter((entry) => entry.path.includes(crowd) && entry.query.cursor);
    expect(cursors).toHaveLength(2);
    await expect(panel().locator('.member-group-title').allTextContents()).resolves.toEqual(['Online — 2', 'Offline — 298']);
  });

  it('a long role list scrolls inside its submenu and leaves the menu open, in both forms; a scroll outside closes it', async () => {
    await twelveRoles();
    await callAs(suite.service, fixtureCredentials.bob, 'POST', `/api/channels/${crowdFixtureIds.channel}/messages`, { content: 'Roll call' });
    await openCrowdAsAlice();

    // The members-panel form.
    await openBobsMenu();
    await scrollTheRoleList();
    await panel().locator('.members-scroll').evaluate((list) => list.scrollBy(0, 240));
    await menu().waitFor({ state: 'detached' });

    // The message-author form.
    await page.locator('.message-author-button', { hasText: 'Bob' }).last().click({ button: 'right' });
    await menu().waitFor();
    await scrollTheRoleList();
    // The chat behind the menu scrolls.
    await page.locator('.message-stream').first().evaluate((list) => list.dispatchEvent(new Event('scroll')));
    await menu().waitFor({ state: 'detached' });
  });

  it('a broken avatar keeps its alt text inside its circle: the panel does not scroll sideways', async () => {
    // Every directory entry gets an avatar address that answers 404.
    await page?.context().close();
    page = await suite.newPage({ viewport: fullSize });
    await page.route('**/api/servers/*/members/directory*', async (route) => {
      const answer = await route.fetch();
      const body = (await answer.json()) as { members: Array<{ avatarUrl: string | null }> };
      for (const member of body.members) member.avatarUrl = `${suite.service.origin}/storage/missing-avatar.png`;
      await route.fulfill({ response: answer, json: body });
    });
    await page.goto(suite.client.origin);
    await submitSignIn(page, fixtureCredentials.alice);
    await page.locator('nav.server-dock').getByRole('button', { name: 'Crowd Hall' }).click();
    await bobsCard().locator('img').waitFor();
    await expect.poll(() => bobsCard().locator('img').evaluate((image: HTMLImageElement) => image.complete && image.naturalWidth === 0)).toBe(true);
    await saveScreenshot(page, 'members-panel-broken-avatars-1280x800');
    const list = panel().locator('.members-scroll');
    await expect(list.evaluate((element) => element.scrollWidth - element.clientWidth)).resolves.toBeLessThanOrEqual(0);
    // What a broken image paints (its alt text) stays within the avatar's box.
    const spills = await panel()
      .locator('.member-avatar')
      .evaluateAll((avatars) => avatars.filter((avatar) => avatar.scrollHeight > avatar.clientHeight + 1 || avatar.scrollWidth > avatar.clientWidth + 1).length);
    expect(spills).toBe(0);
  });

  it.each([
    ['en', 'en-US', 'Manage roles'],
    ['tr', 'tr-TR', 'Rolleri yönet'],
  ])('reads well in %s at both window sizes', async (language, locale, manageRoles) => {
    for (const viewport of [
      { width: 1280, height: 800 },
      { width: 900, height: 600 },
    ]) {
      await openCrowdAsAlice(locale, viewport);
      await openBobsMenu();
      await menu().locator('.member-context-manage', { hasText: manageRoles }).hover();
      await menu().locator('.member-role-submenu').first().waitFor();
      await expectOverlayOnTop(menu(), `the member menu at ${viewport.width}x${viewport.height}`);
      await expectOverlayOnTop(menu().locator('.member-role-submenu').first(), `the roles submenu at ${viewport.width}x${viewport.height}`);
      await saveScreenshot(page, `members-panel-${language}-${viewport.width}x${viewport.height}`);
      await page.context().close();
    }
  });
});
