// The message list under load, in Debian's Chromium against the built client
// and the local service: a channel of 10,000 messages. Prints figures; it
// passes or fails nothing.
//   time to first rows; DOM nodes in the list; main-thread time per live
//   message at five a second, at the bottom and scrolled up; a key press in
//   the composer until it is painted while those messages arrive; a burst of
//   100 presence changes with 1,000 messages held; frame times while
//   scrolling through them. The list mounts only the rows near the view, so
//   the node count stays flat as the history grows. Each part that fails
//   says so in its row, and the next one runs.
import { fixtureCredentials, fixtureIds, socialFixtureIds, startLocalService } from '@quorvel/local-service';
import type { Browser, CDPSession, Page } from 'playwright-core';

import { buildAndServeClient, launchChromium } from '../../tests/e2e/support/webClient';
import { Figures, percentile } from '../client/figures';
import { postAsBob } from '../client/liveMessage';

const channelId = socialFixtureIds.channels.random;
const { alice, bob, carol } = fixtureIds.users;
const historySize = 10_000;
const liveMessages = 40;
// Five live messages a second, as in a busy channel.
const liveSpacingMs = 200;
const trailingMs = 1_500;
const keyPresses = 60;
const presenceChanges = 100;
const heldMessages = 1_000;

const figures = new Figures('Message list');
const report = (name: string, value: number | string, unit = '', goal?: string) => {
  const text = typeof value === 'number' ? `${value.toFixed(value < 10 ? 2 : 0)}${unit}` : value;
  figures.add(name, text, goal);
};

const sendAsBob = (origin: string, text: string) => postAsBob(origin, channelId, text);

// A key press until the frame that shows it has been painted: from the
// event's own time stamp (when the browser took the key) to a task posted
// from the next animation frame, which runs once that frame is drawn.
const keyLatencyProbe = () => {
  const samples: number[] = [];
  (window as unknown as { __keyLatency: number[] }).__keyLatency = samples;
  window.addEventListener(
    'keydown',
    (event) => {
      const pressed = event.timeStamp;
      requestAnimationFrame(() => {
        const channel = new MessageChannel();
        channel.port1.onmessage = () => samples.push(performance.now() - pressed);
        channel.port2.postMessage(null);
      });
    },
    true,
  );
};

async function mainThreadMs(cdp: CDPSession, metric: 'TaskDuration' | 'ThreadTime' = 'TaskDuration'): Promise<number> {
  const { metrics } = await cdp.send('Performance.getMetrics');
  return (metrics.find((entry) => entry.name === metric)?.value ?? 0) * 1000;
}

// How many times the page was laid out: a count, so unlike the times it does not grow with the machine's load.
async function layoutCount(cdp: CDPSession): Promise<number> {
  const { metrics } = await cdp.send('Performance.getMetrics');
  return metrics.find((entry) => entry.name === 'LayoutCount')?.value ?? 0;
}

const settle = (page: Page, ms = 300) => page.waitForTimeout(ms);
// The list mounts only the rows near the view; it tells how many messages it holds.
const heldCount = (page: Page) => page.locator('.message-stream').evaluate((element) => Number((element as HTMLElement).dataset.messageCount ?? 0));
const mountedRows = (page: Page) => page.locator('.message-stream .message-row').count();
const listNodes = (page: Page) => page.evaluate(() => document.querySelector('.message-stream')?.querySelectorAll('*').length ?? 0);

// The engine's own cost of the same work in a bare page: a scrolled list of
// plain rows in which an in-page timer adds a row, drops the first and writes
// the scroll position to the end, five times a second. No hub, store or
// React: what is left of a live message once the client does nothing else,
// beside which the client's own figure can be read.
async function bareListFloor(browser: Browser): Promise<{ perRow: number; perFrame: number }> {
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
  try {
    const page = await context.newPage();
    const cdp = await context.newCDPSession(page);
    await cdp.send('Performance.enable');
    await page.setContent(
      '<style>body{margin:0;font:15px sans-serif;background:#10131a;color:#dde}' +
        '#list{position:absolute;left:300px;top:60px;width:660px;height:540px;overflow-y:auto;background:rgba(20,24,34,.7)}' +
        '.row{padding:4px 16px}#probe{position:fixed;left:0;top:0;width:2px;height:2px;background:red}</style>' +
        '<div id="list"></div><div id="probe"></div>',
    );
    // Plain script, as the page runs it (the benchmark's own code is rewritten by its loader).
    await page.addScriptTag({
      content: `
        const list = document.getElementById('list');
        const probe = document.getElementById('probe');
        function plainRow(text) {
          const row = document.createElement('div');
          row.className = 'row';
          row.textContent = text;
          return row;
        }
        for (let index = 0; index < 26; index += 1) list.append(plainRow('Seeded row ' + index + ' of the bare list.'));
        list.scrollTop = list.scrollHeight;
        window.__steps = {
          row() {
            list.append(plainRow('Live message from the benchmark.'));
            list.firstElementChild.remove();
            list.scrollTop = list.scrollHeight;
          },
          // A frame that only repaints two pixels: what any change on screen costs at the least.
          frame() {
            probe.style.background = probe.style.background === 'red' ? 'blue' : 'red';
          },
        };`,
    });
    await page.mouse.move(600, 300);
    // A step runs in the page, `liveMessages` times at the live spacing; the idle span after it is taken off.
    const measure = async (step: 'row' | 'frame') => {
      const before = await mainThreadMs(cdp);
      await page.evaluate(
        ([name, count, spacing]) =>
          new Promise<void>((done) => {
            const run = (window as unknown as { __steps: Record<string, () => void> }).__steps[name]!;
            let ran = 0;
            const timer = setInterval(() => {
              run();
              ran += 1;
              if (ran === count) {
                clearInterval(timer);
                done();
              }
            }, spacing);
          }),
        [step, liveMessages, liveSpacingMs] as const,
      );
      await settle(page, trailingMs);
      const idleBefore = await mainThreadMs(cdp);
      await settle(page, liveMessages * liveSpacingMs + trailingMs);
      const idle = (await mainThreadMs(cdp)) - idleBefore;
      return (idleBefore - before - idle) / liveMessages;
    };
    const perRow = await measure('row');
    const perFrame = await measure('frame');
    return { perRow, perFrame };
  } finally {
    await context.close();
  }
}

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
    await figures.part('first rows', async () => {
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
    });

    // Live messages at the bottom, one at a time: main-thread time each takes.
    // Task time is wall time, so it grows when other processes share the cores;
    // the main thread's CPU time beside it varies much less with the load.
    const readUpdates = () => service.control.requests({ method: 'PUT', path: `/api/channels/${channelId}/read-state` }).length;
    const live = async (label: string, goal?: string) => {
      const before = await mainThreadMs(cdp);
      const cpuBefore = await mainThreadMs(cdp, 'ThreadTime');
      const layoutsBefore = await layoutCount(cdp);
      const readUpdatesBefore = readUpdates();
      for (let index = 0; index < liveMessages; index += 1) {
        await sendAsBob(service.origin, `Live message ${index} from the benchmark.`);
        await settle(page, liveSpacingMs);
      }
      // Long enough for a read-state update that waits behind the last message.
      await settle(page, trailingMs);
      // The idle waits themselves cost a little; measured below and taken off.
      const idleBefore = await mainThreadMs(cdp);
      const cpuIdleBefore = await mainThreadMs(cdp, 'ThreadTime');
      const layouts = (await layoutCount(cdp)) - layoutsBefore;
      for (let index = 0; index < liveMessages; index += 1) await settle(page, liveSpacingMs);
      await settle(page, trailingMs);
      const idle = (await mainThreadMs(cdp)) - idleBefore;
      const cpuIdle = (await mainThreadMs(cdp, 'ThreadTime')) - cpuIdleBefore;
      const perMessage = (idleBefore - before - idle) / liveMessages;
      report(`main thread per live message, 5 a second (${label})`, perMessage, ' ms', goal);
      report(`  of which main-thread CPU time`, (cpuIdleBefore - cpuBefore - cpuIdle) / liveMessages, ' ms');
      report(`  layouts of the page per message`, layouts / liveMessages);
      report(`  read-state updates sent per message`, (readUpdates() - readUpdatesBefore) / liveMessages);
      return perMessage;
    };
    let bottomCost = 0;
    let upCost = 0;
    await figures.part('live messages at the bottom', async () => {
      bottomCost = await live(`at the bottom, ${await heldCount(page)} messages`, '≤ 4 ms, ≤ 1.5× scrolled up');
    });
    await figures.part('live messages scrolled up', async () => {
      await page.locator('.message-stream').evaluate((element) => element.scrollTo({ top: element.scrollHeight - element.clientHeight - 400 }));
      await settle(page, 300);
      upCost = await live(`scrolled up, ${await heldCount(page)} messages`);
      if (bottomCost > 0 && upCost > 0) report('live message at the bottom / scrolled up', `${(bottomCost / upCost).toFixed(2)}×`, '', '≤ 1.5×');
    });
    await figures.part('bare page', async () => {
      const floor = await bareListFloor(browser);
      report('  the engine alone, bare page: a plain row added and followed', floor.perRow, ' ms');
      report('  the engine alone, bare page: a frame repainting two pixels', floor.perFrame, ' ms');
    });
    await page.locator('.message-stream').evaluate((element) => element.scrollTo({ top: element.scrollHeight }));
    await settle(page, 500);

    // Typing while five messages a second arrive at the bottom.
    await figures.part('key presses', async () => {
      await page.evaluate(keyLatencyProbe);
      const input = page.locator('.composer-input');
      await input.click();
      let sent = 0;
      const layoutsBefore = await layoutCount(cdp);
      const arriving = setInterval(() => {
        void sendAsBob(service.origin, `Busy message ${sent++} while typing.`);
      }, liveSpacingMs);
      try {
        for (let index = 0; index < keyPresses; index += 1) {
          await page.keyboard.press(index % 12 === 11 ? 'Space' : 'KeyA');
          await settle(page, 90);
        }
      } finally {
        clearInterval(arriving);
      }
      const layouts = (await layoutCount(cdp)) - layoutsBefore;
      await settle(page, 300);
      const samples = await page.evaluate(() => (window as unknown as { __keyLatency: number[] }).__keyLatency);
      // The messages that arrived meanwhile lay the page out too.
      report('layouts of the page per key press and message while typing', layouts / (keyPresses + sent));
      report(`key press → painted, 5 messages a second: median (n=${samples.length})`, percentile(samples, 0.5), ' ms', '≤ 16.7 ms');
      report('key press → painted, 5 messages a second: 95th percentile', percentile(samples, 0.95), ' ms');
      await input.fill('');
    });

    // Older pages until 1,000 messages are held.
    const held = await figures.part('older pages', async () => {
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
    });
    const mounted = await heldCount(page);

    // A presence burst: no row should change.
    await figures.part('presence burst', async () => {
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
    });

    // Frame times while scrolling from the top to the bottom of the mounted rows.
    await figures.part('scroll frames', async () => {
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
    });

    if (held) {
      await figures.part('live messages at the bottom, history held', async () => {
        await page.locator('.message-stream').evaluate((element) => element.scrollTo({ top: element.scrollHeight }));
        await settle(page, 500);
        await live(`at the bottom, ${await heldCount(page)} messages`);
      });
    }
    await context.close();
  } finally {
    await browser.close();
    await client.close();
    await service.stop();
  }
}

await main().catch((error: unknown) => {
  // Setting up failed (the service, the build, the browser): the figures measured so far stand.
  figures.add('set-up: failed', String(error instanceof Error ? error.message : error).split('\n')[0]!);
  process.exitCode = 1;
});
