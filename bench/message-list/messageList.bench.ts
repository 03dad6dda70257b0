// The message list under load, in Debian's Chromium against the built client
// and the local service: a channel of 10,000 messages. Prints figures; it
// passes or fails nothing.
//   time to first rows; DOM nodes in the list; main-thread time per live
//   message; a burst of 100 presence changes with 1,000 messages held; frame
//   times while scrolling through them. The list mounts only the rows near
//   the view, so the node count stays flat as the history grows.
import { fixtureCredentials, fixtureIds, socialFixtureIds, startLocalService } from '@quorvel/local-service';
import type { CDPSession, Page } from 'playwright-core';

import { buildAndServeClient, launchChromium } from '../../tests/e2e/support/webClient';

const channelId = socialFixtureIds.channels.random;
const { alice, bob, carol } = fixtureIds.users;
const historySize = 10_000;
const liveMessages = 40;
const presenceChanges = 100;
const heldMessages = 1_000;

const figures: Array<[string, string]> = [];
const report = (name: string, value: number | string, unit = '') => {
  const text = typeof value === 'number' ? `${value.toFixed(value < 10 ? 2 : 0)}${unit}` : value;
  figures.push([name, text]);
  console.log(`${name.padEnd(58)} ${text}`);
};

async function mainThreadMs(cdp: CDPSession, metric: 'TaskDuration' | 'ThreadTime' = 'TaskDuration'): Promise<number> {
  const { metrics } = await cdp.send('Performance.getMetrics');
  return (metrics.find((entry) => entry.name === metric)?.value ?? 0) * 1000;
}

const settle = (page: Page, ms = 300) => page.waitForTimeout(ms);
// The list mounts only the rows near the view; it tells how many messages it holds.
const heldCount = (page: Page) => page.locator('.message-stream').evaluate((element) => Number((element as HTMLElement).dataset.messageCount ?? 0));
const mountedRows = (page: Page) => page.locator('.message-stream .message-row').count();
const listNodes = (page: Page) => page.evaluate(() => document.querySelector('.message-stream')?.querySelectorAll('*').length ?? 0);

async function main() {
  const service = await startLocalService();
  service.control.seedHistory(channelId, historySize, [alice, bob, carol]);
  const [client, browser] = await Promise.all([buildAndServeClient(service.origin), launchChromium()]);
  try {
    const context = await browser.newContext({ viewport: { width: 1280, height: 800 }, locale: 'en-US' });
    const page = await context.newPage();
    const cdp = await context.newCDPSession(page);
    await cdp.send('Performance.enable');
    await page.goto(client.origin);
    await page.locator('.auth-layout form input:not([type=password])').fill(fixtureCredentials.alice.identifier);
    await page.locator('.auth-layout form input[type=password]').fill(fixtureCredentials.alice.password);
    await page.locator('.auth-layout form button[type=submit]').click();
    await page.locator('.message-row').first().waitFor({ timeout: 30_000 });
    while (!service.hub.connectionList({ userId: alice }).some((connection) => connection.groups.includes(`server:${fixtureIds.servers.lounge}`))) await settle(page, 50);

    // Time to first rows: from choosing the channel to its newest rows drawn at the bottom.
    const started = Date.now();
    await page.getByRole('button', { name: 'random', exact: true }).click();
    await page.waitForFunction(
      (id) => {
        const stream = document.querySelector(`[data-channel-id="${id}"] .message-stream`);
        return (
          !!stream &&
          Number((stream as HTMLElement).dataset.messageCount) >= 50 &&
          stream.querySelector('.message-row') !== null &&
          stream.scrollHeight - stream.scrollTop - stream.clientHeight < 120
        );
      },
      channelId,
      { polling: 'raf' },
    );
    report('time to first rows (50 of 10,000)', Date.now() - started, ' ms');
    await settle(page);
    report(`DOM nodes in the list, 50 messages (${await mountedRows(page)} rows mounted)`, await listNodes(page));

    // Live messages at the bottom, one at a time: main-thread time each takes.
    // Task time is wall time, so it grows when other processes share the cores;
    // the main thread's CPU time beside it varies much less with the load.
    const live = async (label: string) => {
      const before = await mainThreadMs(cdp);
      const cpuBefore = await mainThreadMs(cdp, 'ThreadTime');
      for (let index = 0; index < liveMessages; index += 1) {
        service.hub.emit(
          'NewMessage',
          {
            id: crypto.randomUUID(),
            channelId,
            authorId: bob,
            authorUsername: 'bob',
            authorDisplayName: 'Bob',
            authorAvatarUrl: null,
            content: `Live message ${index} from the benchmark.`,
            createdAt: new Date().toISOString(),
            editedAt: null,
            isDeleted: false,
            pinnedAt: null,
            replyTo: null,
            linkPreview: null,
            attachments: [],
            reactions: [],
          },
          { userId: alice },
        );
        await settle(page, 60);
      }
      await settle(page, 400);
      // The idle waits themselves cost a little; measured below and taken off.
      const idleBefore = await mainThreadMs(cdp);
      const cpuIdleBefore = await mainThreadMs(cdp, 'ThreadTime');
      for (let index = 0; index < liveMessages; index += 1) await settle(page, 60);
      const idle = (await mainThreadMs(cdp)) - idleBefore;
      const cpuIdle = (await mainThreadMs(cdp, 'ThreadTime')) - cpuIdleBefore;
      report(`main thread per live message (${label})`, ((idleBefore - before) - idle) / liveMessages, ' ms');
      report(`  of which main-thread CPU time`, ((cpuIdleBefore - cpuBefore) - cpuIdle) / liveMessages, ' ms');
    };
    await live(`at the bottom, ${await heldCount(page)} messages`);
    await page.locator('.message-stream').evaluate((element) => element.scrollTo({ top: element.scrollHeight - element.clientHeight - 400 }));
    await settle(page, 300);
    await live(`scrolled up, ${await heldCount(page)} messages`);
    await page.locator('.message-stream').evaluate((element) => element.scrollTo({ top: element.scrollHeight }));
    await settle(page, 500);

    // Older pages until 1,000 messages are held.
    const pagesStarted = Date.now();
    while ((await heldCount(page)) < heldMessages) {
      const count = await heldCount(page);
      await page.locator('.message-stream').evaluate((element) => element.scrollTo({ top: 0 }));
      await page.waitForFunction((previous) => Number(document.querySelector<HTMLElement>('.message-stream')?.dataset.messageCount) > previous, count);
    }
    report(`older pages until ${heldMessages} messages held (wall)`, Date.now() - pagesStarted, ' ms');
    const mounted = await heldCount(page);
    report(`DOM nodes in the list, ${mounted} messages (${await mountedRows(page)} rows mounted)`, await listNodes(page));
    const heap = await page.evaluate(() => (performance as Performance & { memory?: { usedJSHeapSize: number } }).memory?.usedJSHeapSize ?? 0);
    if (heap) report(`JS heap with ${mounted} messages`, heap / 1_048_576, ' MiB');

    // A presence burst: no row should change.
    await page.evaluate(() => {
      const target = document.querySelector('.message-stream')!;
      (window as unknown as { __mutations: number }).__mutations = 0;
      new MutationObserver((records) => {
        (window as unknown as { __mutations: number }).__mutations += records.length;
      }).observe(target, { subtree: true, childList: true, attributes: true, characterData: true });
    });
    const presenceBefore = await mainThreadMs(cdp);
    const statuses = ['idle', 'dnd', 'offline', 'online'];
    for (let index = 0; index < presenceChanges; index += 1) {
      service.hub.emit('PresenceChanged', { userId: [bob, carol][index % 2], status: statuses[index % statuses.length] }, { userId: alice });
    }
    await settle(page, 1_000);
    const presenceSpent = (await mainThreadMs(cdp)) - presenceBefore;
    const idleBefore = await mainThreadMs(cdp);
    await settle(page, 1_000);
    const idle = (await mainThreadMs(cdp)) - idleBefore;
    report(`main thread for ${presenceChanges} presence changes, ${mounted} messages`, presenceSpent - idle, ' ms');
    report('list mutations during the presence burst', await page.evaluate(() => (window as unknown as { __mutations: number }).__mutations));

    // Frame times while scrolling from the top to the bottom of the mounted rows.
    const frames = await page.evaluate(async () => {
      const stream = document.querySelector<HTMLElement>('.message-stream')!;
      stream.scrollTop = 0;
      await new Promise((resolve) => requestAnimationFrame(resolve));
      const steps = 180;
      const step = (stream.scrollHeight - stream.clientHeight) / steps;
      const deltas: number[] = [];
      let last = performance.now();
      for (let index = 1; index <= steps; index += 1) {
        stream.scrollTop = step * index;
        await new Promise((resolve) => requestAnimationFrame(resolve));
        const now = performance.now();
        deltas.push(now - last);
        last = now;
      }
      return deltas.sort((a, b) => a - b);
    });
    const pick = (share: number) => frames[Math.min(frames.length - 1, Math.floor(frames.length * share))]!;
    report(`scroll frames over ${mounted} messages: median`, pick(0.5), ' ms');
    report(`scroll frames over ${mounted} messages: 95th percentile`, pick(0.95), ' ms');
    report(`scroll frames over ${mounted} messages: longest`, frames.at(-1)!, ' ms');
    report(`scroll frames over ${mounted} messages: share over 16.7 ms`, `${Math.round((frames.filter((ms) => ms > 16.7).length / frames.length) * 100)} %`);

    await page.locator('.message-stream').evaluate((element) => element.scrollTo({ top: element.scrollHeight }));
    await settle(page, 500);
    await live(`at the bottom, ${await heldCount(page)} messages`);
    await context.close();
  } finally {
    await browser.close();
    await client.close();
    await service.stop();
  }
  console.log(JSON.stringify(Object.fromEntries(figures)));
}

await main();
