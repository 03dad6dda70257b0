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
import { saveScreenshot } from './support/screenshots';
import { callAs } from './support/serviceCalls';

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
    expect(requests('PUT', rolesRoute)).toHaveLength(1);
    await expect.poll(groupOf).toBe('Crew');
    await expect.poll(() => crewRow().isDisabled()).toBe(false);

    suite.service.control.failNext({ method: 'PUT', path: rolesRoute, status: 500 });
    await crewRow().click();
    await expect.poll(() => crewRow().getAttribute('aria-checked')).toBe('true');
    await expect.poll(toasts).toContainEqual(expect.stringContaining('The member roles could not be updated.'));
    expect(await groupOf()).toBe('Crew');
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
      await saveScreenshot(page, `members-panel-${language}-${viewport.width}x${viewport.height}`);
      await page.context().close();
    }
  });
});
