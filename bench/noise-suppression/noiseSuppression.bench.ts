// The noise suppressor on the real audio path, with a fake microphone fed from
// a generated WAV (white noise at -30 dBFS, a tone every other 2 s): first in
// Debian's Chromium, then inside the real shell (Qt's engine), each with the
// e2e build's fake media server. Prints figures; it passes or fails nothing.
//   frames processed per second; processFrame p50/p99/max against the 10 ms
//   budget; spacing of the frames' arrival on the main thread; the sent
//   track's noise floor with suppression on and off; a 100 ms main-thread block.
// Needs a display for the shell part (bench/noise-suppression/run.sh starts one)
// and QUORVEL_E2E_BINARY or build/src/quorvel-e2e.
import { execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

import { fixtureCredentials, startLocalService } from '@quorvel/local-service';

import { launchShell, portIsFree, repoRoot } from '../../tests/e2e/support/shell';
import { signInInShell } from '../../tests/e2e/support/shellSignIn';
import { buildAndServeClient, launchWithProfile, submitSignIn } from '../../tests/e2e/support/webClient';

type Evaluate = <T>(expression: string) => Promise<T>;
const sleep = (ms: number) => new Promise((done) => setTimeout(done, ms));

const percentile = (values: number[], p: number) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted.length ? sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))]! : NaN;
};
const line = (name: string, value: string) => console.log(`${name.padEnd(60)} ${value}`);

async function until(evaluate: Evaluate, expression: string, what: string, ms = 20_000): Promise<void> {
  const deadline = Date.now() + ms;
  while (!(await evaluate<boolean>(expression).catch(() => false))) {
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await sleep(100);
  }
}

/** RMS of the sent track in 50 ms windows over `ms`, as dBFS; the quiet and the loud windows. */
const levelsExpression = (ms: number) => `(async () => {
  const track = window.__voiceProbe.sentTrack();
  const context = new AudioContext();
  await context.resume();
  const analyser = context.createAnalyser();
  analyser.fftSize = 2048;
  context.createMediaStreamSource(new MediaStream([track])).connect(analyser);
  const samples = new Float32Array(analyser.fftSize);
  const windows = [];
  const end = performance.now() + ${ms};
  while (performance.now() < end) {
    await new Promise((done) => setTimeout(done, 50));
    analyser.getFloatTimeDomainData(samples);
    let sum = 0;
    for (const x of samples) sum += x * x;
    windows.push(10 * Math.log10(sum / samples.length + 1e-12));
  }
  await context.close();
  windows.sort((a, b) => a - b);
  return { quiet: windows[Math.floor(windows.length * 0.2)], loud: windows[Math.floor(windows.length * 0.8)] };
})()`;

async function measure(label: string, evaluate: Evaluate): Promise<void> {
  console.log(`== ${label}`);
  await until(evaluate, 'window.__voiceProbe.timeNoiseFrames()', 'the noise suppressor');
  line('suppressor context', await evaluate<string>('window.__voiceProbe.noiseContextState()'));
  await sleep(10_000);
  const { arrivals, durations, ids } = await evaluate<{ arrivals: number[]; durations: number[]; ids: number[] }>('window.__voiceProbe.noiseFrames()');
  const span = (arrivals.at(-1)! - arrivals[0]!) / 1000;
  const spacing = arrivals.slice(1).map((at, i) => at - arrivals[i]!);
  line('frames denoised per second', (arrivals.length / span).toFixed(1));
  line('processFrame p50 / p99 / max (ms; budget 10)', [50, 99, 100].map((p) => percentile(durations, p).toFixed(3)).join(' / '));
  line('arrival spacing median / max (ms)', `${percentile(spacing, 50).toFixed(1)} / ${percentile(spacing, 100).toFixed(1)}`);
  line('arrivals more than 20 ms apart', String(spacing.filter((gap) => gap > 20).length));
  // Frames are numbered on the audio thread; a number that never arrived passed unprocessed (six were out).
  line('frames never sent for denoising (six were out)', `${ids.at(-1)! - ids[0]! + 1 - ids.length} of ${ids.at(-1)! - ids[0]! + 1}`);

  const on = await evaluate<{ quiet: number; loud: number }>(levelsExpression(8_000));

  const before = (await evaluate<{ arrivals: number[] }>('window.__voiceProbe.noiseFrames()')).arrivals.length;
  const blockEnd = await evaluate<number>('(() => { const end = performance.now() + 100; while (performance.now() < end); return end; })()');
  await sleep(1_000);
  const after = await evaluate<{ arrivals: number[] }>('window.__voiceProbe.noiseFrames()');
  const resumed = after.arrivals.filter((at) => at > blockEnd).length;
  const gap = Math.max(...after.arrivals.slice(before).map((at, i) => at - (after.arrivals[before + i - 1] ?? at)));
  line('100 ms block: frames in the second after / longest gap (ms)', `${resumed} / ${gap.toFixed(1)}`);
  line('suppressor context after the block', await evaluate<string>('window.__voiceProbe.noiseContextState()'));

  await evaluate('window.__voiceProbe.setNoiseSuppression(false)');
  await until(evaluate, 'window.__voiceProbe.noiseContextState() === null', 'the raw track');
  await sleep(500);
  const off = await evaluate<{ quiet: number; loud: number }>(levelsExpression(8_000));
  line('noise floor, suppression on / off (dBFS)', `${on.quiet.toFixed(1)} / ${off.quiet.toFixed(1)}`);
  line('tone level, suppression on / off (dBFS)', `${on.loud.toFixed(1)} / ${off.loud.toFixed(1)}`);
  await evaluate('window.__voiceProbe.setNoiseSuppression(true)');
}

const joinLobby = `(() => { const b = [...document.querySelectorAll('button')].find((b) => /^\\W*Lobby\\d*$/.test(b.textContent.trim())); b?.click(); return Boolean(b); })()`;
const joined = `(() => { const v = window.__voiceProbe.voice(); return !v.connecting && v.activeChannelId !== null && v.microphone.published === 1; })()`;

async function inChromium(wav: string): Promise<void> {
  const service = await startLocalService();
  const client = await buildAndServeClient(service.origin, { mode: 'e2e' });
  const browser = await launchWithProfile({
    extraArgs: ['--use-fake-ui-for-media-stream', '--use-fake-device-for-media-stream', `--use-file-for-fake-audio-capture=${wav}`, '--autoplay-policy=no-user-gesture-required'],
  });
  try {
    await browser.page.goto(client.origin);
    await submitSignIn(browser.page, fixtureCredentials.alice);
    const evaluate: Evaluate = (expression) => browser.page.evaluate(expression);
    await until(evaluate, joinLobby, 'the Lobby channel');
    await until(evaluate, joined, 'the voice session');
    await measure("Debian's Chromium", evaluate);
  } finally {
    await browser.close();
    await client.close();
    await service.stop();
  }
}

async function inShell(wav: string): Promise<void> {
  const binary = process.env.QUORVEL_E2E_BINARY ?? join(repoRoot, 'build/src/quorvel-e2e');
  if (!existsSync(binary) || !process.env.DISPLAY || !(await portIsFree(5080))) {
    console.log('== the real shell: skipped (needs the quorvel-e2e build, a display and port 5080 free)');
    return;
  }
  const service = await startLocalService({ port: 5080 });
  const shell = await launchShell({
    binary,
    env: { QTWEBENGINE_CHROMIUM_FLAGS: `--use-fake-device-for-media-stream --use-file-for-fake-audio-capture=${wav}` },
  });
  try {
    const evaluate: Evaluate = (expression) => shell.page.evaluate(expression);
    await signInInShell(shell, fixtureCredentials.alice);
    await until(evaluate, joinLobby, 'the Lobby channel');
    await until(evaluate, joined, 'the voice session');
    await measure('the real shell (Qt WebEngine)', evaluate);
  } finally {
    await shell.stop();
    await service.stop();
  }
}

async function main(): Promise<void> {
  const work = mkdtempSync(join(tmpdir(), 'quorvel-noise-bench-'));
  try {
    const wav = join(work, 'noise-and-tone.wav');
    execFileSync('bash', [join(repoRoot, 'scripts/make-noise-test-audio.sh'), wav]);
    await inChromium(wav);
    await inShell(wav);
  } finally {
    rmSync(work, { recursive: true, force: true });
  }
}

main().then(
  () => process.exit(0),
  (error: unknown) => {
    console.error(error);
    process.exit(1);
  },
);
