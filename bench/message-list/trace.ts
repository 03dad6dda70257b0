// Where a page's main thread spends a live message, from Chromium's own
// trace: the time of each kind of event on the page's renderer main thread
// over 40 messages, per message. Events nest (a task holds the script that
// lays out the page), so each kind is its own figure, not a share of a sum.
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';

import type { Browser } from 'playwright-core';

import type { ComparedPage } from './sideBySide';

interface TraceEvent {
  name: string;
  ph: string;
  pid: number;
  tid: number;
  dur?: number;
  args?: { name?: string; data?: { frames?: { url?: string; processId?: number }[] } };
}

// QUORVEL_BENCH_TRACE_CATEGORIES: more of the engine's categories, a comma list
// (`disabled-by-default-devtools.timeline.invalidationTracking`, say, for what made a page paint).
const categories = ['toplevel', 'devtools.timeline', 'disabled-by-default-devtools.timeline', ...(process.env.QUORVEL_BENCH_TRACE_CATEGORIES?.split(',').filter(Boolean) ?? [])];

/** Milliseconds a message by event name, the largest first. */
export function mainThreadKinds(events: TraceEvent[], url: string, messages: number): [string, number][] {
  const frames = events.flatMap((event) => event.args?.data?.frames ?? []);
  const pid = frames.find((frame) => frame.url === url)?.processId;
  const main = events.find((event) => event.ph === 'M' && event.name === 'thread_name' && event.pid === pid && event.args?.name === 'CrRendererMain');
  if (!main) return [];
  const totals = new Map<string, number>();
  for (const event of events) {
    if (event.pid !== main.pid || event.tid !== main.tid || event.ph !== 'X' || !event.dur) continue;
    totals.set(event.name, (totals.get(event.name) ?? 0) + event.dur / 1000);
  }
  return [...totals].map(([name, ms]) => [name, ms / messages] as [string, number]).sort((a, b) => b[1] - a[1]);
}

/** Traces `run` (which gives a page its live messages) and tells where its main thread spent them. */
export async function traceLive(browser: Browser, page: ComparedPage, messages: number, run: () => Promise<void>): Promise<[string, number][]> {
  await browser.startTracing(page.page, { categories });
  let trace: Buffer;
  try {
    await run();
  } finally {
    trace = await browser.stopTracing();
  }
  // QUORVEL_BENCH_TRACE_DIR: the whole trace kept, to be opened in the DevTools' performance panel.
  const keep = process.env.QUORVEL_BENCH_TRACE_DIR;
  if (keep) writeFileSync(join(keep, `${page.name.replace(/\W+/g, '-')}.json`), trace);
  return mainThreadKinds((JSON.parse(trace.toString()) as { traceEvents: TraceEvent[] }).traceEvents, page.page.url(), messages);
}
