// The message list under load, in Debian's Chromium against the built client
// and the local service: a channel of 10,000 messages. Prints figures; it
// passes or fails nothing.
//   time to first rows; DOM nodes in the list; main-thread time per live
//   message at five a second at the bottom, beside a plain React list of the
//   same rows and two bare pages in the same turns (README.md here), and
//   scrolled up; a key press in the composer until it is painted while five,
//   then twenty messages a second arrive; a burst of
//   100 presence changes with 1,000 messages held; frame times while
//   scrolling through them. The list mounts only the rows near the view, so
//   the node count stays flat as the history grows. Each part that fails
//   says so in its row, and the next one runs.
import { fixtureCredentials, fixtureIds, socialFixtureIds, startLocalService } from '@quorvel/local-service';
import type { Browser, CDPSession, Page } from 'playwright-core';

import { buildAndServeClient, launchChromium, type ServedClient } from '../../tests/e2e/support/webClient';
import { Figures, percentile } from '../client/figures';
import { postAsBob } from '../client/liveMessage';
import { buildReferencePage, reactCommitCounter, writeBarePages } from './pages';
import type { ReferenceSetup } from './reference/main';
import { alone, driveLive, median, medianWithRange, sideBySide, type ComparedPage } from './sideBySide';
import { traceLive } from './trace';

const channelId = socialFixtureIds.channels.random;
const { alice, bob, carol } = fixtureIds.users;
const historySize = 10_000;
const liveMessages = 40;
// Five live messages a second, as in a busy channel.
const liveSpacingMs = 200;
// After the last message: long enough for the read-state update that waits
// behind it (at the bottom, one every 3 s at most), so each round pays its own.
const trailingMs = 3_500;
const keyPresses = 60;
const presenceChanges = 100;
// Rounds of the four pages side by side.
const rounds = Number(process.env.QUORVEL_BENCH_ROUNDS ?? 5);
const heldMessages = 1_000;
// Longer than a page is held while the others take their turns.
const heldPageTimeoutMs = 120_000;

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

type Service = Awaited<ReturnType<typeof startLocalService>>;

// What a part of the client's page costs, measured against the baseline (the same
// client, untouched) in the same turns. QUORVEL_BENCH_CLIENT_STYLE: a stylesheet
// laid over the client's page once signed in (`visibility: hidden` on a part of
// it, say, leaves the layout as it was and paints nothing there).
// QUORVEL_BENCH_CLIENT_NO_READ_STATE=1: the client's read-state updates are
// never sent (what the reference does not do).
const clientStyle = process.env.QUORVEL_BENCH_CLIENT_STYLE ?? '';
const clientSendsReadState = process.env.QUORVEL_BENCH_CLIENT_NO_READ_STATE !== '1';
const withoutReadState = `{
  const open = XMLHttpRequest.prototype.open;
  const send = XMLHttpRequest.prototype.send;
  const dropped = new WeakSet();
  XMLHttpRequest.prototype.open = function (method, url, ...rest) {
    if (method === 'PUT' && String(url).split('?')[0].endsWith('/read-state')) dropped.add(this);
    return open.call(this, method, url, ...rest);
  };
  XMLHttpRequest.prototype.send = function (body) {
    if (!dropped.has(this)) return send.call(this, body);
  };
}`;

async function signIn(page: Page, origin: string): Promise<void> {
  await page.goto(origin);
  await page.locator('.auth-layout form input:not([type=password])').fill(fixtureCredentials.alice.identifier);
  await page.locator('.auth-layout form input[type=password]').fill(fixtureCredentials.alice.password);
  await page.locator('.auth-layout form button[type=submit]').click();
  await page.locator('.message-row').first().waitFor({ timeout: 60_000 });
}

// QUORVEL_BENCH_BASELINE: the web folder of another checkout (the client
// before a change, say), built and shown in the same channel as a fifth page
// in the same turns, so a change is measured against it under the same load.
async function openBaseline(browser: Browser, service: Service, webDir: string): Promise<{ page: ComparedPage; close: () => Promise<void> }> {
  const served = await buildAndServeClient(service.origin, { webDir });
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 }, locale: 'en-US' });
  await context.addInitScript({ content: reactCommitCounter });
  const opened = await context.newPage();
  await signIn(opened, served.origin);
  await opened.getByRole('button', { name: 'random', exact: true }).click();
  await opened.waitForFunction((id) => document.querySelector(`[data-channel-id="${id}"] .message-stream .message-row`) !== null, channelId);
  await settle(opened, 1_000);
  return {
    page: { name: 'baseline', page: opened, cdp: await context.newCDPSession(opened), hub: true },
    close: async () => {
      await context.close();
      await served.close();
    },
  };
}

// The client's live message at the bottom beside the reference and the two
// bare pages, in turns (see sideBySide.ts); the client's median is returned.
async function compareLive(browser: Browser, client: ServedClient, service: Service, page: Page, cdp: CDPSession, readUpdates: () => number): Promise<number> {
  // Two of Bob's messages: the page has run the path once, and the newest row is a continuation as the live ones are.
  for (const text of ['Warming up the list.', 'Warming up the list again.']) {
    await sendAsBob(service.origin, text);
    await settle(page, 400);
  }
  await settle(page, 1_000);
  const shown = await page.locator('.message-stream').evaluate((stream) => {
    const row = [...stream.querySelectorAll('.message-row.is-continuation')].at(-1)!.cloneNode(true) as HTMLElement;
    row.querySelector('.message-content span')?.setAttribute('data-text', '');
    const { left, top, width, height } = stream.getBoundingClientRect();
    return {
      rowHtml: row.outerHTML,
      box: { left, top, width, height },
      seeded: stream.querySelectorAll('.message-row').length,
      stylesheets: [...document.styleSheets].flatMap((sheet) => (sheet.href ? [sheet.href] : [])),
    };
  });
  await buildReferencePage(client.outDir);
  writeBarePages(client.outDir, shown);
  const login = await fetch(`${service.origin}/api/auth/login`, { method: 'POST', headers: { 'content-type': 'application/json' }, body: JSON.stringify(fixtureCredentials.alice) });
  const setup: ReferenceSetup = { apiOrigin: service.origin, token: ((await login.json()) as { accessToken: string }).accessToken, channelId, stylesheets: shown.stylesheets, box: shown.box };
  const open = async (name: string, path: string, hub: boolean): Promise<ComparedPage> => {
    const context = await browser.newContext({ viewport: { width: 1280, height: 800 }, locale: 'en-US' });
    await context.addInitScript({ content: reactCommitCounter });
    await context.addInitScript(`window.__referenceSetup = ${JSON.stringify(setup)};`);
    const opened = await context.newPage();
    opened.on('pageerror', (error) => console.error(`  ${name}: ${error.message}`));
    await opened.goto(`${client.origin}${path}`);
    return { name, page: opened, cdp: await context.newCDPSession(opened), hub };
  };
  const reference = await open('reference', '/reference/index.html', true);
  const bareClient = await open('bare page, client rows', '/bare/client.html', false);
  const barePlain = await open('bare page, one-line rows', '/bare/plain.html', false);
  const baselineDir = process.env.QUORVEL_BENCH_BASELINE;
  const baseline = baselineDir ? await openBaseline(browser, service, baselineDir) : null;
  try {
    await reference.page.locator('body[data-ready]').waitFor({ timeout: 30_000 });
    const clientPage: ComparedPage = { name: 'client', page, cdp, hub: true };
    const pages = [clientPage, reference, bareClient, barePlain, ...(baseline ? [baseline.page] : [])];
    // The pointer in the same place in every page, away from the list: the rows moving under it
    // would change their hover with every message, which only the client's rows show.
    for (const opened of pages) await opened.page.mouse.move(4, 796);
    let readBefore = 0;
    let readSent = 0;
    const live = { rounds, messages: liveMessages, spacingMs: liveSpacingMs, trailingMs, post: (text: string) => sendAsBob(service.origin, text) };
    const results = await sideBySide(pages, {
      ...live,
      onRound: (compared, phase) => {
        if (compared !== clientPage) return;
        if (phase === 'before') readBefore = readUpdates();
        else readSent += readUpdates() - readBefore;
      },
    });
    const labels = [
      `the client, at the bottom (${await heldCount(page)} messages)`,
      'reference: plain React 19, react-virtual, zustand, the client\'s rows',
      'floor: bare page, the client\'s rows and stylesheets',
      'bare page, one-line rows, three rules',
      `baseline: the client of ${baselineDir}, at the bottom`,
    ];
    const medians = results.map((runs) => median(runs.map((run) => run.taskMs)));
    const per = (runs: typeof results[number], pick: (run: typeof runs[number]) => number) => median(runs.map(pick)).toFixed(2);
    results.forEach((runs, index) => {
      figures.add(`live message, ${labels[index]}: ms a message, median (range) of ${runs.length} rounds`, medianWithRange(runs.map((run) => run.taskMs)), index === 0 ? '≤ reference, ≤ 1.5× floor' : undefined);
      figures.add(`  of which main-thread CPU time, median`, `${per(runs, (run) => run.cpuMs)} ms`);
      figures.add(`  layouts / style recalcs / React commits a message`, `${per(runs, (run) => run.layouts)} / ${per(runs, (run) => run.styles)} / ${per(runs, (run) => run.commits)}`);
      if (pages[index]!.hub) figures.add(`  bottom followed`, `${runs.filter((run) => run.followed).length} of ${runs.length} rounds`);
    });
    report('  read-state updates sent per message (the client)', readSent / (liveMessages * rounds));
    // Task time is wall time and grows with the machine's load; the CPU time's ratios vary less.
    const cpu = results.map((runs) => median(runs.map((run) => run.cpuMs)));
    const ratio = (of: number[], a: number, b: number) => `${(of[a]! / of[b]!).toFixed(2)}×`;
    figures.add('live message: client ÷ reference (task time; CPU time)', `${ratio(medians, 0, 1)}; ${ratio(cpu, 0, 1)}`, '≤ 1×');
    figures.add('live message: client ÷ floor (task time; CPU time)', `${ratio(medians, 0, 2)}; ${ratio(cpu, 0, 2)}`, '≤ 1.5×');
    figures.add('live message: reference ÷ floor (task time; CPU time)', `${ratio(medians, 1, 2)}; ${ratio(cpu, 1, 2)}`);
    if (baseline) {
      figures.add('live message: client ÷ baseline (task time; CPU time)', `${ratio(medians, 0, 4)}; ${ratio(cpu, 0, 4)}`);
      figures.add('live message: baseline ÷ reference (task time; CPU time)', `${ratio(medians, 4, 1)}; ${ratio(cpu, 4, 1)}`);
    }
    // Where the main thread spends a message, by the engine's trace (QUORVEL_BENCH_TRACE=1).
    if (process.env.QUORVEL_BENCH_TRACE === '1') {
      for (const traced of [...pages.slice(0, 3), ...(baseline ? [baseline.page] : [])]) {
        const kinds = await alone(pages, traced, () => traceLive(browser, traced, liveMessages, async () => void (await driveLive(traced, `traced ${traced.name}`, live))));
        const shown = kinds.filter(([, ms]) => ms >= 0.05).slice(0, 24);
        figures.add(`trace, ${traced.name}: ms a message by event`, shown.map(([name, ms]) => `${name} ${ms.toFixed(2)}`).join(', '));
      }
    }
    return medians[0]!;
  } finally {
    for (const opened of [reference, bareClient, barePlain]) await opened.page.context().close();
    await baseline?.close();
  }
}

async function main() {
  // A page held while another is measured (sideBySide.ts) sends no ping for half a minute: the hub keeps it.
  const service = await startLocalService({ hub: { clientTimeoutMs: heldPageTimeoutMs } });
  service.control.seedHistory(channelId, historySize, [alice, bob, carol]);
  const [client, browser] = await Promise.all([buildAndServeClient(service.origin), launchChromium()]);
  try {
    const context = await browser.newContext({ viewport: { width: 1280, height: 800 }, locale: 'en-US' });
    await context.addInitScript({ content: reactCommitCounter });
    if (!clientSendsReadState) await context.addInitScript({ content: withoutReadState });
    const page = await context.newPage();
    const cdp = await context.newCDPSession(page);
    await cdp.send('Performance.enable');
    await signIn(page, client.origin);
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
    // This client's own: the baseline, signed in as the same user beside it, sends its own.
    const readUpdates = () =>
      service.control.requests({ method: 'PUT', path: `/api/channels/${channelId}/read-state` }).filter((request) => request.origin === client.origin).length;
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
    await figures.part('live messages side by side', async () => {
      // Laid over once the channel is open: the style may hide what opens it.
      if (clientStyle) await page.addStyleTag({ content: clientStyle });
      bottomCost = await compareLive(browser, client, service, page, cdp, readUpdates);
    });
    await figures.part('live messages scrolled up', async () => {
      await page.locator('.message-stream').evaluate((element) => element.scrollTo({ top: element.scrollHeight - element.clientHeight - 400 }));
      await settle(page, 300);
      upCost = await live(`scrolled up, ${await heldCount(page)} messages`);
      if (bottomCost > 0 && upCost > 0) report('live message at the bottom / scrolled up', `${(bottomCost / upCost).toFixed(2)}×`, '', '≤ 1.5×');
    });
    await page.locator('.message-stream').evaluate((element) => element.scrollTo({ top: element.scrollHeight }));
    await settle(page, 500);

    // Typing while five, then twenty messages a second arrive at the bottom.
    await page.evaluate(keyLatencyProbe);
    for (const perSecond of [5, 20]) {
      await figures.part(perSecond === 5 ? 'key presses' : `key presses, ${perSecond} messages a second`, async () => {
        const input = page.locator('.composer-input');
        await input.click();
        await page.evaluate(() => ((window as unknown as { __keyLatency: number[] }).__keyLatency.length = 0));
        let sent = 0;
        const layoutsBefore = await layoutCount(cdp);
        const arriving = setInterval(() => {
          void sendAsBob(service.origin, `Busy message ${sent++} while typing.`);
        }, 1_000 / perSecond);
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
        const samples = await page.evaluate(() => [...(window as unknown as { __keyLatency: number[] }).__keyLatency]);
        // The messages that arrived meanwhile lay the page out too.
        report(`layouts of the page per key press and message while typing, ${perSecond} messages a second`, layouts / (keyPresses + sent));
        report(`key press → painted, ${perSecond} messages a second: median (n=${samples.length})`, percentile(samples, 0.5), ' ms', '≤ 16.7 ms');
        report(`key press → painted, ${perSecond} messages a second: 95th percentile`, percentile(samples, 0.95), ' ms');
        await input.fill('');
      });
    }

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
