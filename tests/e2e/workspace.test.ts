// The workspace screen in Debian's Chromium against the local service: alice's
// servers load, the first server and its first text channel open, the hub
// connects; she moves home and back, and logging out closes the hub connection
// and leaves no store behind. Screenshots in English and Turkish, at the
// default window size and at the 900 x 600 minimum.
import { fixtureCredentials, fixtureIds, groupName } from '@quorvel/local-service';
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';

import { browserSuite } from './support/browserSuite';
import { treeOrder } from './support/channelTree';
import { eventually } from './support/eventually';
import { screenshotBothSizes, stageOverflow } from './support/screenshots';
import { submitSignIn } from './support/webClient';

const { alice, carol } = fixtureIds.users;
const { lounge, studyHall } = fixtureIds.servers;

const suite = browserSuite();
let page: Page;

async function openBrowser(locale: string) {
  page = await suite.newPage({ locale });
}

async function signIn(who: 'alice' | 'carol') {
  await page.goto(suite.client.origin);
  await submitSignIn(page, fixtureCredentials[who]);
}

// The hub answers asynchronously: the service side is polled.
const untilService = (condition: () => boolean, what: string) => eventually(condition, what, { timeoutMs: 10_000, intervalMs: 50 });

const openConnections = (userId: string) => suite.service.hub.connectionList({ userId }).filter((connection) => connection.open);

async function shoot(name: string) {
  await screenshotBothSizes(page, name, {
    // Nothing may stick out of the window: the page itself never scrolls.
    after: async ({ width, height }) => expect(await stageOverflow(page), `${name} at ${width}x${height} overflows`).toBe(0),
  });
}

const dock = () => page.locator('.workspace-bottom-rail');
const centre = () => page.locator('.workspace-center');

describe('the workspace in a real browser', () => {
  it('loads alice’s servers on the first text channel, connects the hub, moves home and back, and logs out', async () => {
    await openBrowser('en-US');
    await signIn('alice');

    const loungeButton = dock().getByRole('button', { name: 'Quorvel Lounge' });
    await loungeButton.waitFor();
    await expect(loungeButton.getAttribute('aria-pressed')).resolves.toBe('true');
    await expect(dock().getByRole('button', { name: 'Study Hall' }).getAttribute('aria-pressed')).resolves.toBe('false');
    // The Lounge's first text channel is the first one the sidebar shows: #welcome, above the categories.
    await centre().getByRole('heading', { name: 'welcome', exact: true }).waitFor();
    await expect(page.getByRole('button', { name: 'welcome' }).getAttribute('aria-current')).resolves.toBe('true');
    await expect(treeOrder(page)).resolves.toEqual(['welcome', '[Chat]', 'general', 'random', 'archive', '[Voice]', 'Lobby']);

    // The hub connection is up and follows the open server.
    await untilService(() => openConnections(alice).some((connection) => connection.groups.includes(groupName.server(lounge))), 'the hub connection in the server group');
    await shoot('workspace-server-en');

    await dock().getByRole('button', { name: 'Quorvel home space' }).click();
    await page.getByRole('button', { name: 'Weekend plans' }).waitFor();
    await expect(page.getByRole('button', { name: 'Bob' }).first().getAttribute('aria-current')).resolves.toBe('true');
    await shoot('workspace-home-en');

    await dock().getByRole('button', { name: 'Study Hall' }).click();
    await centre().getByRole('heading', { name: 'homework', exact: true }).waitFor();
    await untilService(() => openConnections(alice).some((connection) => connection.groups.includes(groupName.server(studyHall))), 'the second server group');
    await dock().getByRole('button', { name: 'Quorvel Lounge' }).click();
    await page.getByRole('button', { name: 'random' }).click();
    await centre().getByRole('heading', { name: 'random', exact: true }).waitFor();

    await dock().getByRole('button', { name: 'Sign out' }).click();
    await page.locator('.auth-card').waitFor();
    await untilService(() => openConnections(alice).length === 0, 'the hub connection to close');
    expect(suite.service.hub.connectionList({ userId: alice, includeClosed: true }).length).toBeGreaterThan(0);
    await expect(page.evaluate(() => [localStorage.getItem('accessToken'), localStorage.getItem('user')])).resolves.toEqual([null, null]);

    // Nothing of alice stays in the stores: with carol's server list failing,
    // the workspace shows no server at all, only the retry.
    suite.service.control.failNext({ method: 'GET', path: '/api/servers', status: 503 });
    await signIn('carol');
    await page.getByRole('button', { name: 'Retry' }).waitFor();
    await expect(
      page.getByRole('navigation', { name: 'Servers' }).getByRole('button').evaluateAll((buttons) => buttons.map((button) => button.getAttribute('aria-label'))),
    ).resolves.toEqual(['Quorvel home space', 'Create or join a server']);
    await untilService(() => openConnections(carol).length === 1, 'carol’s hub connection, without a server list');
    await shoot('workspace-retry-en');
    await page.getByRole('button', { name: 'Retry' }).click();
    await centre().getByRole('heading', { name: 'welcome', exact: true }).waitFor();
    await expect(dock().getByRole('button', { name: 'Study Hall' }).count()).resolves.toBe(0);
  });

  it('reads in Turkish', async () => {
    await openBrowser('tr-TR');
    await signIn('alice');
    await centre().getByRole('heading', { name: 'welcome', exact: true }).waitFor();
    await dock().getByRole('button', { name: 'Çıkış yap' }).waitFor();
    await shoot('workspace-server-tr');
    await dock().getByRole('button', { name: 'Quorvel ana alanı' }).click();
    await page.getByRole('heading', { name: 'Arkadaşlar ve istekler' }).waitFor();
    await shoot('workspace-home-tr');
  });
});
