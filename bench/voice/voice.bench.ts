// How long until a voice room gets the user, in Debian's Chromium against the
// local service's media server: Alice's fake microphone plays a tone, Bob sits
// in the "Stage" channel. Timed from Alice's click on Stage in the sidebar, for
// a fresh join (Alice in no room) and for a switch (Alice in the Lobby), runs
// alternating, to
//   - the first 20 ms window in which Bob's page hears her tone, with the noise
//     suppressor off (it learns a steady tone as noise, so a tone says nothing
//     about how soon a suppressed microphone is heard);
//   - the first packet of her microphone at Bob's page, with the suppressor on,
//     as the audio settings have it by default.
// Prints the figures and, last, one line of JSON for bench/run.sh.
//   QUORVEL_BENCH_VOICE_RUNS   runs of each kind per pass (default 7)
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

import { fixtureCredentials, fixtureIds, socialFixtureIds, startLocalService } from '@quorvel/local-service';
import type { Page } from 'playwright-core';

import { recordRemoteTracks, sendMicrophoneRaw, toneWav } from '../../tests/e2e/support/tones';
import { buildAndServeClient, launchWithProfile, submitSignIn, type ServedClient } from '../../tests/e2e/support/webClient';

const runs = Number(process.env.QUORVEL_BENCH_VOICE_RUNS ?? 7);
const tone = { alice: 440, bob: 1000 } as const;
const sleep = (ms: number) => new Promise((done) => setTimeout(done, ms));
const median = (values: number[]) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)]!;
const ms = (value: number) => `${Math.round(value).toLocaleString('en')} ms`;
const summary = (values: number[]) => `${ms(median(values))} (${ms(Math.min(...values)).slice(0, -3)}–${ms(Math.max(...values))}, n=${values.length})`;

interface Watch {
  __heardAt: number | null;
  __hearing: boolean;
  __packetsAt: number | null;
  __packetBase: number;
  __packets: number;
}

/** Keeps the page's peer connections, for the packet counts. */
function recordPeerConnections(): void {
  const connections: RTCPeerConnection[] = [];
  (window as unknown as { __peerConnections: RTCPeerConnection[] }).__peerConnections = connections;
  const Native = window.RTCPeerConnection;
  class Kept extends Native {
    constructor(config?: RTCConfiguration) {
      super(config);
      connections.push(this);
    }
  }
  window.RTCPeerConnection = Kept;
}

/**
 * Runs in Bob's page. Every 20 ms: whether any live remote audio track carries
 * the frequency (`__heardAt`: the first window that did since the last reset);
 * every 25 ms: the audio packets received so far (`__packetsAt`: when they first
 * grew past the count at the last reset).
 */
function watchBobsSide(frequency: number): void {
  const w = window as unknown as Watch & { __remoteTracks: MediaStreamTrack[]; __peerConnections: RTCPeerConnection[] };
  Object.assign(w, { __heardAt: null, __hearing: false, __packetsAt: null, __packetBase: 0, __packets: 0 });
  const context = new AudioContext();
  const analyser = context.createAnalyser();
  analyser.fftSize = 2048;
  analyser.smoothingTimeConstant = 0;
  const bins = new Float32Array(analyser.frequencyBinCount);
  const bin = Math.round((frequency * analyser.fftSize) / context.sampleRate);
  const watched = new Set<MediaStreamTrack>();
  setInterval(() => {
    for (const track of w.__remoteTracks) {
      if (track.kind !== 'audio' || watched.has(track)) continue;
      watched.add(track);
      const stream = new MediaStream([track]);
      // Chromium hands remote WebRTC audio to Web Audio only while a media element plays it too.
      const element = new Audio();
      element.muted = true;
      element.srcObject = stream;
      void element.play();
      context.createMediaStreamSource(stream).connect(analyser);
    }
    void context.resume();
    analyser.getFloatFrequencyData(bins);
    w.__hearing = Math.max(bins[bin - 1]!, bins[bin]!, bins[bin + 1]!) > -60;
    if (w.__hearing && w.__heardAt === null) w.__heardAt = Date.now();
  }, 20);
  const countPackets = async () => {
    let total = 0;
    for (const connection of w.__peerConnections) {
      if (connection.connectionState === 'closed') continue;
      (await connection.getStats()).forEach((entry: { type: string; kind?: string; packetsReceived?: number }) => {
        if (entry.type === 'inbound-rtp' && entry.kind === 'audio') total += entry.packetsReceived ?? 0;
      });
    }
    w.__packets = total;
    if (total > w.__packetBase && w.__packetsAt === null) w.__packetsAt = Date.now();
    setTimeout(() => void countPackets(), 25);
  };
  void countPackets();
}

/** A second voice channel beside the Lobby, made by its owner. */
async function createStage(origin: string, categoryId: string | null): Promise<string> {
  const login = await fetch(`${origin}/api/auth/login`, { method: 'POST', headers: { 'content-type': 'application/json' }, body: JSON.stringify(fixtureCredentials.alice) });
  const { accessToken } = (await login.json()) as { accessToken: string };
  const created = await fetch(`${origin}/api/servers/${fixtureIds.servers.lounge}/channels`, {
    method: 'POST',
    headers: { 'content-type': 'application/json', authorization: `Bearer ${accessToken}` },
    body: JSON.stringify({ name: 'Stage', type: 'voice', categoryId }),
  });
  if (!created.ok) throw new Error(`the Stage channel could not be made: ${created.status}`);
  return ((await created.json()) as { id: string }).id;
}

async function until(check: () => Promise<boolean>, what: string, limitMs = 30_000): Promise<void> {
  const deadline = Date.now() + limitMs;
  while (!(await check())) {
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await sleep(50);
  }
}

/** One pass: fresh browsers, the suppressor on or off; the times from the click to `mark` in Bob's page. */
async function measure(client: ServedClient, stageId: string, suppression: boolean, mark: '__heardAt' | '__packetsAt') {
  const scratch = mkdtempSync(join(tmpdir(), 'quorvel-voice-bench-'));
  const browsers: Array<Awaited<ReturnType<typeof launchWithProfile>>> = [];
  try {
    const pages = {} as Record<'alice' | 'bob', Page>;
    for (const who of ['alice', 'bob'] as const) {
      const wav = join(scratch, `${who}.wav`);
      writeFileSync(wav, toneWav(tone[who], 4));
      const browser = await launchWithProfile({
        extraArgs: ['--use-fake-ui-for-media-stream', '--use-fake-device-for-media-stream', `--use-file-for-fake-audio-capture=${wav}`, '--autoplay-policy=no-user-gesture-required'],
      });
      browsers.push(browser);
      // tsx keeps function names with a helper the page lacks; the page functions here need it there.
      await browser.context.addInitScript({ content: 'globalThis.__name ??= (target) => target;' });
      await browser.context.addInitScript(recordRemoteTracks);
      await browser.context.addInitScript(recordPeerConnections);
      pages[who] = browser.page;
      await browser.page.goto(client.origin);
      if (!suppression) await browser.page.evaluate(sendMicrophoneRaw);
      await browser.page.reload();
      await submitSignIn(browser.page, fixtureCredentials[who]);
    }
    const sidebar = (page: Page) => page.getByRole('complementary', { name: 'Quorvel Lounge' });
    const activeChannel = (page: Page) =>
      page.evaluate(() => (window as unknown as { __voiceProbe?: { voice(): { activeChannelId: string | null } } }).__voiceProbe?.voice().activeChannelId ?? null);
    const joinFinished = async (page: Page) => (await page.locator('.voice-stage-header .panel-chip').textContent().catch(() => null)) === 'Connected';
    const enter = async (page: Page, name: string, channelId: string) => {
      await sidebar(page).getByRole('button', { name: new RegExp(`^${name}`) }).click();
      await until(async () => (await activeChannel(page)) === channelId && (await joinFinished(page)), `${name} joined`);
    };
    const leave = async () => {
      await pages.alice.locator('.voice-panel .voice-leave-button').click();
      await until(async () => (await activeChannel(pages.alice)) === null, 'the leave');
    };
    const read = () =>
      pages.bob.evaluate(() => {
        const w = window as unknown as Watch;
        return { hearing: w.__hearing, heardAt: w.__heardAt, packets: w.__packets, packetsAt: w.__packetsAt };
      });

    await enter(pages.bob, 'Stage', stageId);
    await pages.bob.evaluate(watchBobsSide, tone.alice);
    // A first join loads the media library and the suppressor: not timed.
    await enter(pages.alice, 'Stage', stageId);
    await until(async () => (await read()).packetsAt !== null, 'Alice reaching Bob');
    await leave();

    const times = { fresh: [] as number[], switch: [] as number[] };
    for (let run = 0; run < runs * 2; run += 1) {
      const kind = run % 2 === 0 ? 'fresh' : 'switch';
      if (kind === 'switch') await enter(pages.alice, 'Lobby', socialFixtureIds.channels.lobby);
      // Nothing of Alice reaches the stage before the click.
      await until(async () => !(await read()).hearing, 'silence on the stage');
      let packets = (await read()).packets;
      await sleep(300);
      await until(async () => {
        const now = (await read()).packets;
        const still = now === packets;
        packets = now;
        return still;
      }, 'no packets on the stage');
      await pages.bob.evaluate(() => {
        const w = window as unknown as Watch;
        Object.assign(w, { __heardAt: null, __packetsAt: null, __packetBase: w.__packets });
      });
      const clickedAt = Date.now();
      await sidebar(pages.alice).getByRole('button', { name: /^Stage/ }).click();
      await until(async () => (await read())[mark === '__heardAt' ? 'heardAt' : 'packetsAt'] !== null, 'Alice reaching Bob');
      const reached = (await read())[mark === '__heardAt' ? 'heardAt' : 'packetsAt']!;
      times[kind].push(reached - clickedAt);
      console.error(`${suppression ? 'suppressed' : 'raw'} ${kind} ${run >> 1}: ${reached - clickedAt} ms`);
      await until(() => joinFinished(pages.alice), 'the join finished');
      await leave();
    }
    return times;
  } finally {
    for (const browser of browsers) await browser.close();
    rmSync(scratch, { recursive: true, force: true });
  }
}

async function main(): Promise<void> {
  const service = await startLocalService({ media: true });
  const lobby = service.core.state.channels.get(socialFixtureIds.channels.lobby)!;
  const stageId = await createStage(service.origin, lobby.categoryId);
  const client = await buildAndServeClient(service.origin, { mode: 'e2e-media' });
  try {
    const heard = await measure(client, stageId, false, '__heardAt');
    const reached = await measure(client, stageId, true, '__packetsAt');
    const ratio = (times: { fresh: number[]; switch: number[] }) => `${(median(times.switch) / median(times.fresh)).toFixed(2)}×`;
    const figures: Record<string, string> = {
      'click → the room hears the tone (suppressor off): fresh join': summary(heard.fresh),
      'click → the room hears the tone (suppressor off): switch': summary(heard.switch),
      'click → the room hears the tone: switch / fresh join': ratio(heard),
      'click → first microphone packet (suppressor on): fresh join': summary(reached.fresh),
      'click → first microphone packet (suppressor on): switch': summary(reached.switch),
      'click → first microphone packet: switch / fresh join': ratio(reached),
    };
    for (const [name, value] of Object.entries(figures)) console.error(`${name.padEnd(64)} ${value}`);
    console.log(JSON.stringify(figures));
  } finally {
    await client.close();
    await service.stop();
  }
}

await main();
