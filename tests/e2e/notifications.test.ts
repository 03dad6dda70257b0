// Live traffic in a real browser: Bob writes through the local service and
// Alice's page follows over the hub. Her stores are read through the page
// itself (the chat list is not on screen yet), from the "e2e" build, which lets
// a test reach them. A mention of
// Alice rings the bell; opening it goes to the channel; marking all read
// clears the count.
import { fixtureCredentials, fixtureIds } from '@quorvel/local-service';
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';

import { browserSuite } from './support/browserSuite';
import { openChannel } from './support/channelTree';
import { expectOverlayOnTop } from './support/overlay';
import { saveScreenshot } from './support/screenshots';
import { postMessage, untilInHubGroup } from './support/serviceCalls';
import { submitSignIn } from './support/webClient';

const { alice } = fixtureIds.users;
const { lounge } = fixtureIds.servers;
const welcome = 'ac4d5e6f-7a8b-4c9d-9eaf-3a4b5c6d7e01';
const random = 'ac4d5e6f-7a8b-4c9d-9eaf-3a4b5c6d7e03';
const general = 'ac4d5e6f-7a8b-4c9d-9eaf-3a4b5c6d7e02';

const suite = browserSuite({ mode: 'e2e' });
let page: Page;

/** Runs an expression with the page's own stores module in scope as `stores`. */
function fromStores<T>(expression: string): Promise<T> {
  return page.evaluate(`window.__quorvelProbe().then(({ stores }) => (${expression}))`) as Promise<T>;
}

const bobPosts = (channelId: string, content: string) => postMessage(suite.service, fixtureCredentials.bob, channelId, content);

const badge = () => page.locator('.notification-launcher-toggle-count');
const bell = () => page.locator('.notification-launcher-toggle');

const screenshot = (name: string) => saveScreenshot(page, `notifications-${name}`);

describe('live traffic and the notification centre', () => {
  it('bob posts, alice follows; a mention rings the bell, opens the channel and is marked read', async () => {
    page = await suite.newPage();
    await page.goto(suite.client.origin);
    await submitSignIn(page, fixtureCredentials.alice, 30_000);
    await bell().waitFor({ timeout: 30_000 });
    await openChannel(page, 'general', general);
    // The hub is up and in the open server's group before Bob writes.
    await expect.poll(() => fromStores<string>('stores.useRealtimeStore.getState().status'), { timeout: 15_000 }).toBe('connected');
    await untilInHubGroup(suite.service, alice, `server:${lounge}`);
    await expect.poll(() => fromStores<boolean>('stores.useNotificationStore.getState().hydrated')).toBe(true);
    const unreadBefore = await fromStores<number>(`stores.useReadStateStore.getState().counts['${welcome}'] ?? 0`);
    const bellBefore = await fromStores<number>('stores.useNotificationStore.getState().unreadCount');

    // A plain message in a channel Alice does not have open (she is in #general): in her store, counted unread.
    const plain = await bobPosts(welcome, 'Deploy is done.');
    await expect
      .poll(() => fromStores<string[]>(`(stores.useChannelMessageStore.getState().messages['${welcome}'] ?? []).map((m) => m.id)`))
      .toContain(plain);
    await expect.poll(() => fromStores<number>(`stores.useReadStateStore.getState().counts['${welcome}'] ?? 0`)).toBe(unreadBefore + 1);

    // A mention of Alice: a notification, and the bell counts it.
    await bobPosts(random, `<@${alice}> can you check the release notes?`);
    await expect.poll(() => badge().textContent()).toBe(String(bellBefore + 1));
    await screenshot('rail-en-1280x800');
    await bell().click();
    const entry = page.locator('.notification-entry').first();
    await expect(entry.locator('.notification-entry-title').textContent()).resolves.toBe('Bob mentioned you');
    await expect(entry.locator('.notification-entry-preview').textContent()).resolves.toBe('@Alice can you check the release notes?');
    await expect(entry.locator('.notification-entry-context').textContent()).resolves.toBe('Quorvel Lounge • #random');
    await screenshot('centre-en-1280x800');
    const centre = page.getByRole('dialog', { name: 'Notifications' });
    await expectOverlayOnTop(centre, 'the notification centre at 1280x800');
    await page.setViewportSize({ width: 900, height: 600 });
    await screenshot('centre-en-900x600');
    await expectOverlayOnTop(centre, 'the notification centre at 900x600');

    // Opening it goes to the message's channel and marks it read.
    await entry.click();
    await expect.poll(() => page.getByRole('dialog', { name: 'Notifications' }).count()).toBe(0);
    await expect.poll(() => fromStores<string | null>('stores.useServerStore.getState().activeChannelId')).toBe(random);
    await page.locator(`[data-channel-id="${random}"]`).waitFor();
    await expect.poll(() => fromStores<number>('stores.useNotificationStore.getState().unreadCount')).toBe(bellBefore);

    // Mark all read clears the count, here and at the service.
    await page.evaluate(`window.__quorvelProbe().then((probe) => probe.useSettingsStore.getState().setLocalePreference('tr'))`);
    await bell().click();
    await screenshot('centre-tr-900x600');
    await page.setViewportSize({ width: 1280, height: 800 });
    await screenshot('centre-tr-1280x800');
    const markAll = page.getByRole('button', { name: 'Okundu say' });
    if (bellBefore > 0) {
      await markAll.click();
      await expect.poll(() => suite.service.control.requests({ method: 'POST', path: '/api/notifications/read' }).map((request) => request.body)).toContainEqual({ markAll: true });
    }
    await expect.poll(() => badge().count()).toBe(0);
    await expect(markAll.isDisabled()).resolves.toBe(true);
    const left = await fetch(`${suite.service.origin}/api/notifications/unread-count`, {
      headers: { Authorization: `Bearer ${await page.evaluate(() => localStorage.getItem('accessToken'))}` },
    });
    expect(await left.json()).toEqual({ unreadCount: 0 });
  });
});
