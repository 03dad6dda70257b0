// A burst of hub events into the open channel: the page's main-thread time
// per event (the engine's own task-time counter, less what the same wait
// costs idle) and the frames dropped while the burst is handled.
import type { CdpPage } from '../../tests/e2e/support/cdp';

export interface Burst {
  perEventMs: number;
  frames: number;
  framesDropped: number;
  wallMs: number;
}

const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

async function taskMs(page: CdpPage): Promise<number> {
  const { metrics } = await page.send<{ metrics: Array<{ name: string; value: number }> }>('Performance.getMetrics');
  return (metrics.find((metric) => metric.name === 'TaskDuration')?.value ?? 0) * 1000;
}

// Counts animation frames until stopped; a gap of k frame intervals drops k − 1 frames.
const frameCounter = `(() => {
  const state = { frames: 0, dropped: 0, running: true, last: performance.now() };
  const tick = (now) => {
    const gaps = Math.round((now - state.last) / (1000 / 60));
    state.frames += 1;
    state.dropped += Math.max(0, gaps - 1);
    state.last = now;
    if (state.running) requestAnimationFrame(tick);
  };
  requestAnimationFrame(tick);
  window.__benchFrames = state;
  return true;
})()`;

export async function trafficBurst(page: CdpPage, count: number, emit: (text: string) => void): Promise<Burst> {
  await page.send('Performance.enable');
  const tag = `burst-${count}-${Date.now()}`;
  await page.evaluate(frameCounter);
  await sleep(300);
  const before = await taskMs(page);
  const started = Date.now();
  for (let index = 0; index < count; index += 1) emit(`${tag} message ${index}`);
  const last = `${tag} message ${count - 1}`;
  // Only the newest row is looked at, so the polling itself stays cheap.
  await page.waitFor(`(() => { const rows = document.querySelectorAll('.message-row'); return !!rows[rows.length - 1]?.textContent.includes(${JSON.stringify(last)}); })()`, {
    timeoutMs: 300_000,
    intervalMs: 50,
    description: `the last message of the burst of ${count}`,
  });
  const wallMs = Date.now() - started;
  await sleep(300);
  const spent = (await taskMs(page)) - before;
  const frames = await page.evaluate<{ frames: number; dropped: number }>(`(() => { window.__benchFrames.running = false; return window.__benchFrames; })()`);
  // The same span idle: what polling and the frame counter cost by themselves.
  const idleBefore = await taskMs(page);
  await page.evaluate(frameCounter);
  const idleStarted = Date.now();
  while (Date.now() - idleStarted < wallMs + 300) {
    await page.evaluate(`(() => { const rows = document.querySelectorAll('.message-row'); return !!rows[rows.length - 1]?.textContent.includes('-'); })()`);
    await sleep(50);
  }
  await page.evaluate('window.__benchFrames.running = false');
  const idle = (await taskMs(page)) - idleBefore;
  return { perEventMs: Math.max(0, spent - idle) / count, frames: frames.frames, framesDropped: frames.dropped, wallMs };
}
