// A live message in four pages, in turns within one run: the client at the
// bottom of its channel, the reference (a plain React list of the same rows
// fed the same hub events), and the two bare pages (the floor). Each round
// gives every page the same 40 live messages at five a second, in an order
// that turns each round; the page that gets hub events but is not measured
// is held meanwhile, so it neither works beside the measured one nor misses
// anything (it takes its messages when it wakes). A page's figure is its main
// thread's task time over the messages less the same span idle, per message.
import type { CDPSession, Page } from 'playwright-core';

import { percentile } from '../client/figures';

export interface ComparedPage {
  name: string;
  page: Page;
  cdp: CDPSession;
  /** Fed by the hub (the driver posts the messages); otherwise an in-page timer adds the rows. */
  hub: boolean;
}

export interface PageRound {
  taskMs: number;
  cpuMs: number;
  layouts: number;
  styles: number;
  commits: number;
  /** The newest message was in the view at the end of the round. */
  followed: boolean;
}

export interface SideBySideOptions {
  rounds: number;
  messages: number;
  spacingMs: number;
  trailingMs: number;
  /** Posts one live message as another user; the text identifies it. */
  post: (text: string) => Promise<void>;
  /** Runs before and after each round of a page (the client's read-state count, say). */
  onRound?: (page: ComparedPage, phase: 'before' | 'after') => void;
}

async function metrics(cdp: CDPSession): Promise<Record<string, number>> {
  const { metrics: list } = await cdp.send('Performance.getMetrics');
  return Object.fromEntries(list.map((entry) => [entry.name, entry.value]));
}

const commitsOf = (page: Page) => page.evaluate(() => (window as unknown as { __reactCommits?: number }).__reactCommits ?? 0);

/** Whether a row holding the text lies inside the list's view. */
const inView = (page: Page, text: string) =>
  page.evaluate((wanted) => {
    const stream = [...document.querySelectorAll<HTMLElement>('.message-stream')].find((element) => element.getClientRects().length > 0);
    if (!stream) return false;
    const view = stream.getBoundingClientRect();
    const row = [...stream.querySelectorAll('.message-row')].find((element) => element.textContent?.includes(wanted));
    if (!row) return false;
    const box = row.getBoundingClientRect();
    return box.top >= view.top - 1 && box.bottom <= view.bottom + 1;
  }, text);

// Held by the debugger: paused before its next script, the page runs no task
// and draws no frame until it resumes, and the hub's messages wait in its queue.
// The lifecycle state "frozen" left a visible page running in this Chromium:
// its timers and frames went on, so each page was measured beside the others
// working through the same messages.
async function hold(page: ComparedPage, held: boolean): Promise<void> {
  if (held) {
    await page.cdp.send('Debugger.enable');
    await page.cdp.send('Debugger.pause');
    return;
  }
  // No script may have run while it was held: then there is no pause to end.
  await page.cdp.send('Debugger.resume').catch(() => undefined);
  await page.cdp.send('Debugger.disable');
}

/** Gives the page its live messages, at the spacing, and then the trailing wait; the text of the last one. */
export async function driveLive(page: ComparedPage, label: string, options: SideBySideOptions): Promise<string> {
  const { messages, spacingMs, trailingMs } = options;
  let last = '';
  if (page.hub) {
    for (let index = 0; index < messages; index += 1) {
      last = `Side by side ${label}.${index}: a live message.`;
      await options.post(last);
      await wait(spacingMs);
    }
  } else {
    await page.page.evaluate(
      ([count, spacing]) =>
        new Promise<void>((done) => {
          const step = (window as unknown as { __steps: { row: () => void } }).__steps.row;
          let ran = 0;
          const timer = setInterval(() => {
            step();
            ran += 1;
            if (ran === count) {
              clearInterval(timer);
              done();
            }
          }, spacing);
        }),
      [messages, spacingMs] as const,
    );
  }
  await wait(trailingMs);
  return last;
}

const wait = (ms: number) => new Promise((done) => setTimeout(done, ms));

async function runRound(page: ComparedPage, round: number, options: SideBySideOptions): Promise<PageRound> {
  const { messages, spacingMs, trailingMs } = options;
  const commitsBefore = await commitsOf(page.page);
  const before = await metrics(page.cdp);
  const last = await driveLive(page, String(round), options);
  const after = await metrics(page.cdp);
  const commits = (await commitsOf(page.page)) - commitsBefore;
  const followed = page.hub ? await inView(page.page, last) : true;
  // The same span idle: what the waits and the page's own timers cost without messages.
  await wait(messages * spacingMs + trailingMs);
  const idle = await metrics(page.cdp);
  const spent = (name: string) => (after[name]! - before[name]! - (idle[name]! - after[name]!)) * 1000;
  return {
    taskMs: spent('TaskDuration') / messages,
    cpuMs: spent('ThreadTime') / messages,
    layouts: (after.LayoutCount! - before.LayoutCount!) / messages,
    styles: (after.RecalcStyleCount! - before.RecalcStyleCount!) / messages,
    commits: commits / messages,
    followed,
  };
}

/** Runs `turn` with every other page fed by the hub held, then lets them take what they were sent. */
export async function alone<T>(pages: ComparedPage[], page: ComparedPage, turn: () => Promise<T>): Promise<T> {
  const others = page.hub ? pages.filter((other) => other !== page && other.hub) : [];
  for (const other of others) await hold(other, true);
  try {
    await page.page.waitForTimeout(300);
    return await turn();
  } finally {
    for (const other of others) await hold(other, false);
    await page.page.waitForTimeout(others.length > 0 ? 1_500 : 300);
  }
}

/** Every page's figures of every round, in the order of `pages`. */
export async function sideBySide(pages: ComparedPage[], options: SideBySideOptions): Promise<PageRound[][]> {
  const results: PageRound[][] = pages.map(() => []);
  for (const page of pages) await page.cdp.send('Performance.enable');
  for (let round = 0; round < options.rounds; round += 1) {
    for (let turn = 0; turn < pages.length; turn += 1) {
      const index = (round + turn) % pages.length;
      const page = pages[index]!;
      const measured = await alone(pages, page, async () => {
        options.onRound?.(page, 'before');
        try {
          return await runRound(page, round, options);
        } finally {
          // Before the others wake: what they send then is theirs.
          options.onRound?.(page, 'after');
        }
      });
      results[index]!.push(measured);
    }
  }
  return results;
}

export const median = (values: readonly number[]) => percentile(values, 0.5);

/** "10.2 ms (9.64–10.5)": the median and the range of the rounds. */
export function medianWithRange(values: readonly number[]): string {
  const digits = (value: number) => value.toFixed(value < 10 ? 2 : 1);
  return `${digits(median(values))} ms (${digits(Math.min(...values))}–${digits(Math.max(...values))})`;
}
