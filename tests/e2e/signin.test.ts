// The built web client in a real browser against the local service: sign-in,
// its error text, the session surviving a reload, log-out, registration with
// the agreements, and sign-in by a handoff code in the address.
import { mkdirSync } from 'node:fs';
import { dirname } from 'node:path';

import { fixtureIds } from '@quorvel/local-service';
import type { Page } from 'playwright-core';
import { beforeEach, describe, expect, it } from 'vitest';

import { browserSuite } from './support/browserSuite';
import { channelRow } from './support/channelTree';
import { screenshotBothSizes } from './support/screenshots';
import { untilInHubGroup } from './support/serviceCalls';

const suite = browserSuite();
let page: Page;

// Every test gets a page with fresh storage of its own.
beforeEach(async () => {
  page = await suite.newPage();
});

// The bottom rail of the workspace holds the signed-in user's card.
const rail = () => page.locator('.workspace-bottom-rail');
const lounge = (tab: Page) => tab.getByRole('button', { name: 'Quorvel Lounge', exact: true });
const refreshStatuses = () => suite.service.control.requests({ method: 'POST', path: '/api/auth/refresh' }).map((request) => request.status);

async function signIn(identifier: string, password: string) {
  await page.getByPlaceholder('skyblue or you@quorvel.app').fill(identifier);
  await page.getByPlaceholder('Enter your password').fill(password);
  await page.locator('button[type=submit]').click();
}

describe('sign-in in a real browser', () => {
  it('shows the sign-in screen, refuses a wrong password and signs alice in to the workspace', async () => {
    await page.goto(suite.client.origin);
    await page.locator('.auth-card').waitFor();
    await expect(page.locator('.auth-brand-copy h1').textContent()).resolves.toBe('Quorvel');
    // The fonts are ours and the surface is dark.
    const looks = await page.evaluate(() => ({
      heading: getComputedStyle(document.querySelector('.auth-card-title')!).fontFamily,
      body: getComputedStyle(document.body).fontFamily,
      background: getComputedStyle(document.querySelector('.auth-card')!).backgroundColor,
    }));
    expect(looks.heading).toMatch(/^Manrope/);
    expect(looks.body).toMatch(/^Inter/);
    expect(looks.background).toBe('rgba(28, 32, 38, 0.82)');

    const shot = process.env.QUORVEL_SIGNIN_SCREENSHOT;
    if (shot) {
      mkdirSync(dirname(shot), { recursive: true });
      await page.evaluate(() => document.fonts.ready);
      await page.screenshot({ path: shot });
    }

    await signIn('alice', 'not-the-password');
    await expect(page.getByRole('alert').textContent()).resolves.toBe('The username or password is incorrect.');
    expect(suite.service.control.requests({ method: 'POST', path: '/api/auth/refresh' })).toHaveLength(0);

    await signIn('alice', 'alice-password');
    await page.getByRole('button', { name: 'Quorvel Lounge', exact: true }).waitFor();
    await expect(rail().textContent()).resolves.toContain('Alice');

    // The session survives a reload.
    await page.reload();
    await page.getByRole('button', { name: 'Quorvel Lounge', exact: true }).waitFor();

    await page.getByRole('button', { name: 'Sign out' }).click();
    await page.locator('.auth-card').waitFor();
    await expect(page.evaluate(() => localStorage.getItem('accessToken'))).resolves.toBeNull();
  });

  it('registers with the agreements and reaches the workspace', async () => {
    await page.goto(suite.client.origin);
    await page.getByRole('button', { name: 'Register' }).click();
    const username = page.getByPlaceholder('skyblue');
    await username.fill('Sky..Blue');
    // The browser itself refuses a malformed name.
    await expect(username.evaluate((input: HTMLInputElement) => input.validity.patternMismatch)).resolves.toBe(true);
    await username.fill('');
    await username.pressSequentially('Sky.Blue');
    await expect(username.inputValue()).resolves.toBe('sky.blue');
    await page.getByPlaceholder('you@quorvel.app').fill('sky@quorvel.test');
    await page.getByPlaceholder('At least 8 characters').fill('sky-password');
    const boxes = page.locator('.auth-legal-item input[type=checkbox]');
    await boxes.first().waitFor();
    for (const box of await boxes.all()) await box.check();
    await page.locator('button[type=submit]').click();
    await rail().waitFor();
    await expect(rail().textContent()).resolves.toContain('sky.blue');
  });

  it('signs in by a handoff code in the address and removes it from the address', async () => {
    const code = suite.service.control.createHandoffCode(fixtureIds.users.bob);
    await page.goto(`${suite.client.origin}/?code=${encodeURIComponent(code)}&keep=1`);
    await rail().getByText('Bob', { exact: true }).waitFor();
    expect(new URL(page.url()).search).toBe('?keep=1');
  });

  it('keeps two tabs renewing at once signed in, and says on the sign-in screen why a refused renewal ended the session', async () => {
    await page.goto(suite.client.origin);
    await signIn('alice', 'alice-password');
    await lounge(page).waitFor();
    const second = await page.context().newPage();
    await second.goto(suite.client.origin);
    await lounge(second).waitFor();

    // Both access tokens have expired: both tabs renew at once, the first one slowly enough for the other to ask meanwhile.
    suite.service.control.advanceClock(20 * 60);
    suite.service.control.failNext({ path: '/api/auth/refresh', delayMs: 3_000 });
    await Promise.all([page.reload(), second.reload()]);
    await Promise.all([lounge(page).waitFor(), lounge(second).waitFor()]);
    await page.waitForTimeout(1_500);
    expect(refreshStatuses()).toEqual([200]);
    await expect(Promise.all([page.locator('.auth-card').count(), second.locator('.auth-card').count()])).resolves.toEqual([0, 0]);
    await second.close();

    // A renewal the service refuses ends the session with a reason.
    suite.service.control.advanceClock(20 * 60);
    suite.service.control.failNext({ path: '/api/auth/refresh', status: 401, body: { code: 'auth.refresh_token_invalid' } });
    await page.reload();
    await page.locator('.auth-card').waitFor();
    await expect(page.getByRole('status').textContent()).resolves.toBe('Your session ended. Sign in again.');
    await screenshotBothSizes(page, 'signin-session-ended-en');
    // Once: the next visit to the screen says nothing of it.
    await page.reload();
    await page.locator('.auth-card').waitFor();
    await expect(page.getByText('Your session ended. Sign in again.').count()).resolves.toBe(0);
  });

  it.each([
    ['logs out', 'none'],
    ['has its renewal refused', 'refused'],
  ] as const)('takes every tab to the sign-in screen, with the same notice, when one tab %s', async (_name, ending) => {
    await page.goto(suite.client.origin);
    await signIn('alice', 'alice-password');
    await lounge(page).waitFor();
    const second = await page.context().newPage();
    await second.goto(suite.client.origin);
    await lounge(second).waitFor();
    await rail().waitFor();
    // The second tab's start is over (its channel shown, both tabs in the server's group), so the
    // request that meets the expired token below is the first tab's, not a late one of that start.
    await second.locator('.message-row').first().waitFor();
    await expect
      .poll(() => suite.service.hub.connectionList({ userId: fixtureIds.users.alice }).filter((connection) => connection.groups.includes(`server:${fixtureIds.servers.lounge}`)).length, { timeout: 15_000 })
      .toBe(2);

    if (ending === 'none') {
      await page.getByRole('button', { name: 'Sign out' }).click();
    } else {
      // The first tab's next request finds its token expired, and the renewal is refused.
      suite.service.control.advanceClock(20 * 60);
      suite.service.control.failNext({ path: '/api/auth/refresh', status: 401, body: { code: 'auth.refresh_token_invalid' } });
      // A request of the tabs' own (a read mark, a heartbeat) may meet the expired token before
      // the click does on a busy machine; the session ends the same way, and the page reloads.
      const clicked = channelRow(page, 'random').locator('.channel-item').click().catch(() => undefined);
      await Promise.race([clicked, page.locator('.auth-card').waitFor({ timeout: 10_000 })]);
    }
    // Nothing is done in the second tab: it follows on its own.
    await Promise.all([page.locator('.auth-card').waitFor({ timeout: 10_000 }), second.locator('.auth-card').waitFor({ timeout: 10_000 })]);
    const notice = (tab: Page) => tab.getByText('Your session ended. Sign in again.').count();
    await expect(Promise.all([notice(page), notice(second)])).resolves.toEqual(ending === 'refused' ? [1, 1] : [0, 0]);
    await expect(second.locator('.workspace-bottom-rail').count()).resolves.toBe(0);
    expect(refreshStatuses().length).toBeLessThanOrEqual(1);
  });

  it('ends the session in every tab within a few seconds, without a click, when the service restarted with a new signing key', async () => {
    await page.goto(suite.client.origin);
    await signIn('alice', 'alice-password');
    await lounge(page).waitFor();
    const second = await page.context().newPage();
    await second.goto(suite.client.origin);
    await lounge(second).waitFor();
    await untilInHubGroup(suite.service, fixtureIds.users.alice, `server:${fixtureIds.servers.lounge}`);
    suite.service.control.restart();
    // The hub's reconnect is refused, and so is the renewal it asks for: the first refusal ends the session everywhere.
    // The hub's own reconnect delays alone would take about 20 seconds.
    await Promise.all([page, second].map((tab) => tab.locator('.auth-card').waitFor({ timeout: 12_000 })));
    await expect(Promise.all([page, second].map((tab) => tab.getByRole('status').textContent()))).resolves.toEqual(['Your session ended. Sign in again.', 'Your session ended. Sign in again.']);
    await expect(second.locator('.workspace-bottom-rail').count()).resolves.toBe(0);
    expect(refreshStatuses()[0]).toBe(401);
  });

  it('says why the session ended in Turkish', async () => {
    page = await suite.newPage({ locale: 'tr-TR' });
    await page.goto(suite.client.origin);
    await page.evaluate(() => sessionStorage.setItem('quorvel.session.ended', 'refused'));
    await page.reload();
    await expect(page.getByRole('status').textContent()).resolves.toBe('Oturumunuz sona erdi. Yeniden giriş yapın.');
    await screenshotBothSizes(page, 'signin-session-ended-tr');
  });
});
