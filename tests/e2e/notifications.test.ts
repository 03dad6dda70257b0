// Live traffic in a real browser: Bob writes through the local service and
// Alice's page follows over the hub. Her stores are read through the page
// itself (the chat list is not on screen yet), so the client runs from Vite's
// development server, whose modules the page and the test share. A mention of
// Alice rings the bell; opening it goes to the channel; marking all read
// clears the count.
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

import { fixtureCredentials, fixtureIds, startLocalService, type RunningService } from '@quorvel/local-service';
import type { Page } from 'playwright-core';
import { createServer, type ViteDevServer } from 'vite';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';

import { launchWithProfile, screenshotPath, webDir, submitSignIn } from './support/webClient';

const { alice } = fixtureIds.users;
const { lounge } = fixtureIds.servers;
const welcome = 'ac4d5e6f-7a8b-4c9d-9eaf-3a4b5c6d7e01';
const random = 'ac4d5e6f-7a8b-4c9d-9eaf-3a4b5c6d7e03';

let service: RunningService;
let vite: ViteDevServer;
let siteOrigin: string;
let cacheDir: string;
let browser: Awaited<ReturnType<typeof launchWithProfile>>;
let page: Page;

beforeAll(async () => {
  service = await startLocalService();
  cacheDir = mkdtempSync(join(tmpdir(), 'quorvel-vite-'));
  const previous = process.env.VITE_API_ORIGIN;
  process.env.VITE_API_ORIGIN = service.origin;
  try {
    vite = await createServer({
      root: webDir,
      configFile: join(webDir, 'vite.config.ts'),
      cacheDir,
      logLevel: 'warn',
      server: { host: '127.0.0.1', port: 0, strictPort: false, hmr: false },
    });
    await vite.listen();
  } finally {
    if (previous === undefined) delete process.env.VITE_API_ORIGIN;
    else process.env.VITE_API_ORIGIN = previous;
  }
  siteOrigin = vite.resolvedUrls!.local[0]!.replace(/\/$/, '');
  browser = await launchWithProfile();
  page = browser.page;
}, 120_000);

afterAll(async () => {
  await browser?.close();
  await vite?.close();
  await service?.stop();
  if (cacheDir) rmSync(cacheDir, { recursive: true, force: true });
});

/** Runs an expression with the page's own stores module in scope as `stores`. */
function fromStores<T>(expression: string): Promise<T> {
  return page.evaluate(`import('/core/stores/index.ts').then((stores) => (${expression}))`) as Promise<T>;
}

async function bobPosts(channelId: string, content: string): Promise<string> {
  const login = await fetch(`${service.origin}/api/auth/login`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify(fixtureCredentials.bob),
  });
  const { accessToken } = (await login.json()) as { accessToken: string };
  const sent = await fetch(`${service.origin}/api/channels/${channelId}/messages`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json', Authorization: `Bearer ${accessToken}` },
    body: JSON.stringify({ content }),
  });
  expect(sent.status).toBe(200);
  return ((await sent.json()) as { id: string }).id;
}

const badge = () => page.locator('.notification-launcher-toggle-count');
const bell = () => page.getByRole('button', { name: 'Bildirimleri aç' });

async function screenshot(name: string): Promise<void> {
  await page.evaluate(() => document.fonts.ready);
  const path = screenshotPath(`notifications-${name}`);
  await page.screenshot({ path });
  console.info(`[notifications] screenshot ${path}`);
}

describe('live traffic and the notification centre', () => {
  it('bob posts, alice follows; a mention rings the bell, opens the channel and is marked read', async () => {
    await page.goto(siteOrigin);
    await submitSignIn(page, fixtureCredentials.alice, 30_000);
    await bell().waitFor({ timeout: 30_000 });
    // The hub is up and in the open server's group before Bob writes.
    await expect.poll(() => fromStores<string>('stores.useRealtimeStore.getState().status'), { timeout: 15_000 }).toBe('connected');
    await expect
      .poll(() => service.hub.connectionList({ userId: alice }).flatMap((connection) => connection.groups))
      .toContain(`server:${lounge}`);
    await expect.poll(() => fromStores<boolean>('stores.useNotificationStore.getState().hydrated')).toBe(true);
    const unreadBefore = await fromStores<number>(`stores.useReadStateStore.getState().counts['${welcome}'] ?? 0`);
    const bellBefore = await fromStores<number>('stores.useNotificationStore.getState().unreadCount');

    // A plain message in a channel Alice has not opened (the workspace opens #general): in her store, counted unread.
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
    await page.setViewportSize({ width: 900, height: 600 });
    await screenshot('centre-en-900x600');

    // Opening it goes to the message's channel and marks it read.
    await entry.click();
    await expect.poll(() => page.getByRole('dialog', { name: 'Notifications' }).count()).toBe(0);
    await expect.poll(() => fromStores<string | null>('stores.useServerStore.getState().activeChannelId')).toBe(random);
    await page.locator(`[data-channel-id="${random}"]`).waitFor();
    await expect.poll(() => fromStores<number>('stores.useNotificationStore.getState().unreadCount')).toBe(bellBefore);

    // Mark all read clears the count, here and at the service.
    await page.evaluate(`import('/core/settings/settingsStore.ts').then((m) => m.useSettingsStore.getState().setLocalePreference('tr'))`);
    await bell().click();
    await screenshot('centre-tr-900x600');
    await page.setViewportSize({ width: 1280, height: 800 });
    await screenshot('centre-tr-1280x800');
    const markAll = page.getByRole('button', { name: 'Okundu say' });
    if (bellBefore > 0) {
      await markAll.click();
      await expect.poll(() => service.control.requests({ method: 'POST', path: '/api/notifications/read' }).map((request) => request.body)).toContainEqual({ markAll: true });
    }
    await expect.poll(() => badge().count()).toBe(0);
    await expect(markAll.isDisabled()).resolves.toBe(true);
    const left = await fetch(`${service.origin}/api/notifications/unread-count`, {
      headers: { Authorization: `Bearer ${await page.evaluate(() => localStorage.getItem('accessToken'))}` },
    });
    expect(await left.json()).toEqual({ unreadCount: 0 });
  });
});
