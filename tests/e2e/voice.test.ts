// Voice sessions in a real browser against the local service, with the e2e
// build's in-page fake media client instead of a media server: a voice channel
// joined from the sidebar fills the voice store and plays the join sound, a
// reload rejoins it, and leaving reaches the service exactly once. The release
// build must not contain that fake.
import { readdirSync, readFileSync, rmSync } from 'node:fs';
import { join } from 'node:path';

import { fixtureCredentials, socialFixtureIds } from '@quorvel/local-service';
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';

import { browserSuite } from './support/browserSuite';
import { saveScreenshot } from './support/screenshots';
import { buildClient, submitSignIn, switchLocale } from './support/webClient';

const { lobby } = socialFixtureIds.channels;

// One page for the whole file, as a returning user's window: the later tests go on in its session.
const suite = browserSuite({
  mode: 'e2e',
  resetEachTest: false,
  // The resume after a reload has no user gesture; the sounds should still be heard.
  // Fake capture devices, granted without a prompt: the page captures as the real client does.
  chromiumArgs: ['--autoplay-policy=no-user-gesture-required', '--use-fake-ui-for-media-stream', '--use-fake-device-for-media-stream'],
});
let releaseDir = '';
let page: Page;

interface ProbeView {
  activeScope: string | null;
  activeChannelId: string | null;
  roomIsLast: boolean;
  participants: string[];
  connecting: boolean;
  microphone: { published: number; live: boolean };
}

beforeAll(async () => {
  releaseDir = await buildClient(suite.service.origin);
  page = await suite.newPage();
  // Every sound the page starts, by address; set up again on each load.
  await page.addInitScript(() => {
    const played: string[] = [];
    (window as unknown as { __soundsPlayed: string[] }).__soundsPlayed = played;
    const play = HTMLMediaElement.prototype.play;
    HTMLMediaElement.prototype.play = function playAndRecord(this: HTMLMediaElement) {
      played.push(new URL(this.currentSrc || this.src, location.href).pathname);
      return play.call(this);
    };
  });
}, 180_000);

afterAll(() => {
  if (releaseDir) rmSync(releaseDir, { recursive: true, force: true });
});

const probe = () => page.evaluate(() => (window as unknown as { __voiceProbe: { voice(): ProbeView } }).__voiceProbe.voice());
const soundsPlayed = () => page.evaluate(() => (window as unknown as { __soundsPlayed: string[] }).__soundsPlayed);
const voiceRequests = (action: 'join' | 'leave') => suite.service.control.requests({ method: 'POST', path: `/api/channels/${lobby}/voice/${action}` });

async function waitForVoice(check: (view: ProbeView) => boolean): Promise<ProbeView> {
  // The probe comes with the voice module, which loads after sign-in.
  await page.waitForFunction(() => Boolean((window as unknown as { __voiceProbe?: unknown }).__voiceProbe), undefined, { timeout: 15_000 });
  let view = await probe();
  for (let tries = 0; tries < 100 && !check(view); tries += 1) {
    await page.waitForTimeout(50);
    view = await probe();
  }
  return view;
}

// Toasts slide in; the picture shows them settled.
const screenshot = (name: string) => saveScreenshot(page, `voice-${name}`, { settle: 400 });

describe('voice in a real browser', () => {
  it('keeps the in-page fake out of the release build, which still ships both sounds', () => {
    const scripts = readdirSync(join(releaseDir, 'assets')).filter((file) => file.endsWith('.js'));
    expect(scripts.length).toBeGreaterThan(0);
    for (const file of scripts) expect(readFileSync(join(releaseDir, 'assets', file), 'utf8')).not.toContain('__voiceProbe');
    expect(readdirSync(join(releaseDir, 'sounds', 'voice')).sort()).toEqual(['join.wav', 'out.wav']);
    const e2eScripts = readdirSync(join(suite.client.outDir, 'assets')).filter((file) => file.endsWith('.js'));
    expect(e2eScripts.some((file) => readFileSync(join(suite.client.outDir, 'assets', file), 'utf8').includes('__voiceProbe'))).toBe(true);
    // RNNoise, its WebAssembly inlined, is a chunk of its own that the page does not load at start.
    const withRnnoise = scripts.filter((file) => readFileSync(join(releaseDir, 'assets', file), 'utf8').includes('rnnoise_process_frame'));
    expect(withRnnoise).toHaveLength(1);
    expect(readFileSync(join(releaseDir, 'index.html'), 'utf8')).not.toContain(withRnnoise[0]);
    expect(readFileSync(join(releaseDir, 'rnnoise-worklet.js'), 'utf8')).toContain("registerProcessor('rnnoise-processor'");
  });

  it('joins from the sidebar, resumes after a reload and leaves once', async () => {
    suite.service.control.reset();
    // Sign-in and the workspace come up without the noise suppressor's chunk; the join fetches it.
    const suppressorChunk = readdirSync(join(suite.client.outDir, 'assets')).find(
      (file) => file.endsWith('.js') && readFileSync(join(suite.client.outDir, 'assets', file), 'utf8').includes('rnnoise_process_frame'),
    )!;
    let fetched = false;
    page.on('request', (request) => (fetched ||= request.url().endsWith(`/assets/${suppressorChunk}`)));
    await page.goto(suite.client.origin);
    await submitSignIn(page, fixtureCredentials.alice);

    const sidebar = page.getByRole('complementary', { name: 'Quorvel Lounge' });
    await sidebar.getByRole('button', { name: 'Lobby' }).waitFor();
    expect(fetched).toBe(false);
    await sidebar.getByRole('button', { name: 'Lobby' }).click();
    await expect.poll(() => fetched).toBe(true);
    const joined = await waitForVoice((view) => view.activeChannelId === lobby && !view.connecting);
    expect(joined).toEqual({
      activeScope: 'channel',
      activeChannelId: lobby,
      roomIsLast: true,
      participants: ['Bob', 'Alice'],
      connecting: false,
      microphone: { published: 1, live: true },
    });
    await expect(page.locator('.toast-card').count()).resolves.toBe(0);
    await expect.poll(soundsPlayed).toContain('/sounds/voice/join.wav');
    await expect.poll(() => page.evaluate(() => sessionStorage.getItem('quorvel.voice.resume'))).toContain(lobby);
    await screenshot('joined-1280x800');

    await page.reload();
    const resumed = await waitForVoice((view) => view.activeChannelId === lobby && !view.connecting);
    expect(resumed).toMatchObject({ activeScope: 'channel', activeChannelId: lobby, roomIsLast: true, microphone: { published: 1, live: true } });
    expect(voiceRequests('join')).toHaveLength(2);
    // A reload sends no leave: the page's media connection simply ends with it.
    expect(voiceRequests('leave')).toHaveLength(0);

    await page.getByRole('button', { name: 'Leave channel' }).click();
    const left = await waitForVoice((view) => view.activeScope === null);
    expect(left).toMatchObject({ activeScope: null, activeChannelId: null, participants: [], microphone: { published: 1, live: false } });
    await expect.poll(() => voiceRequests('leave').length).toBe(1);
    expect(voiceRequests('leave')[0]!.status).toBe(204);
    await expect.poll(soundsPlayed).toContain('/sounds/voice/out.wav');
    await expect(page.evaluate(() => sessionStorage.getItem('quorvel.voice.resume'))).resolves.toBeNull();
  });

  it('tells the user when a call drops, in both languages and at the smallest window', async () => {
    for (const [locale, viewport, text] of [
      ['en', { width: 1280, height: 800 }, 'The voice connection was lost. Join again to keep talking.'],
      ['tr', { width: 900, height: 600 }, 'Ses bağlantısı koptu. Konuşmaya devam etmek için yeniden katıl.'],
    ] as const) {
      await page.setViewportSize(viewport);
      await switchLocale(page, locale);
      const sidebar = page.getByRole('complementary', { name: 'Quorvel Lounge' });
      await sidebar.getByRole('button', { name: 'Lobby' }).click();
      await waitForVoice((view) => view.activeChannelId === lobby && !view.connecting);
      await page.evaluate(() => (window as unknown as { __voiceProbe: { lastRoom(): { drop(): void } } }).__voiceProbe.lastRoom().drop());
      await page.locator('.toast-stack').getByText(text).waitFor();
      await screenshot(`dropped-${locale}-${viewport.width}x${viewport.height}`);
      expect((await probe()).activeScope).toBeNull();
    }
  });
});
