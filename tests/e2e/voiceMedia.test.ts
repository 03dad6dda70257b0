// Voice end to end through the local service's media server: Alice and Bob, in
// two Chromium browsers whose fake microphones play different tones, join the
// same voice channel with the real media client, the noise suppressor off (it
// removes a steady tone as noise). Each page must hear the
// other's tone on its remote audio (the peak frequency of an analyser), the
// server's active speakers must follow who talks, muting must silence the tone,
// a reload must resume the call (and show who is speaking already), a screen
// share must show its picture on the other page, leaving must reach the other
// page, a moderator's disconnect must end the media session, and a join the
// service or the media server refuses must fail as a join, not as a lost call.
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

import { fixtureCredentials, fixtureIds, signMediaToken, socialFixtureIds, socialOf } from '@quorvel/local-service';
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';

import { browserSuite } from './support/browserSuite';
import { saveScreenshot } from './support/screenshots';
import { remoteTone, recordRemoteTracks, sendMicrophoneRaw, toneWav } from './support/tones';
import { launchWithProfile, submitSignIn } from './support/webClient';

const { lobby } = socialFixtureIds.channels;
const { lounge } = fixtureIds.servers;
const tones = { alice: 440, bob: 1000 } as const;
type Who = keyof typeof tones;

interface VoiceView {
  activeChannelId: string | null;
  connectionState: string | null;
  activeSpeakers: string[];
  remoteIdentities: string[];
  isMuted: boolean;
  connectionQuality: string;
}

// A browser per user, each with its fake microphone playing the user's tone.
const suite = browserSuite({ service: { media: true }, mode: 'e2e-media', sharedBrowser: false, resetEachTest: false });
let scratch = '';
const browsers: Partial<Record<Who, Awaited<ReturnType<typeof launchWithProfile>>>> = {};
const pages = {} as Record<Who, Page>;
/** Browser log entries (console and network) that carry a media token; the client's own lines redact it. */
const tokenLeaks: string[] = [];
const carriesToken = (line: string) => /access_token=(?!%3Credacted%3E)/.test(line);

/** The picture size of the page's newest live remote video, 0×0 without one. */
function remotePicture(): Promise<{ width: number; height: number }> {
  const video = (window as unknown as { __remoteTracks: MediaStreamTrack[] }).__remoteTracks
    .filter((track) => track.kind === 'video' && track.readyState === 'live' && !track.muted)
    .at(-1);
  if (!video) return Promise.resolve({ width: 0, height: 0 });
  const element = document.createElement('video');
  element.muted = true;
  element.srcObject = new MediaStream([video]);
  void element.play();
  return new Promise((resolve) => {
    setTimeout(() => {
      resolve({ width: element.videoWidth, height: element.videoHeight });
      element.srcObject = null;
    }, 1000);
  });
}

// After a reload the probe comes with the voice engine, a moment after the page.
const view = async (who: Who) => {
  await pages[who].waitForFunction(() => '__voiceProbe' in window);
  return pages[who].evaluate(() => (window as unknown as { __voiceProbe: { voice(): VoiceView } }).__voiceProbe.voice());
};

async function waitFor<T>(read: () => Promise<T>, check: (value: T) => boolean, tries = 60): Promise<T> {
  let value = await read();
  for (let i = 0; i < tries && !check(value); i += 1) {
    await new Promise((resolve) => setTimeout(resolve, 250));
    value = await read();
  }
  return value;
}

/** Waits until the page hears the tone (within the 5 Hz the checks allow), or gives what it heard last. */
const hears = (who: Who, frequency: number) =>
  waitFor(
    () => pages[who].evaluate(remoteTone),
    (tone) => tone !== null && tone.level > -70 && Math.abs(tone.frequency - frequency) < 5,
    30,
  );

/** Who the service lists in the lobby. */
const listedInLobby = () => socialOf(suite.service.core.state).voiceRooms.get(lobby) ?? [];

const resumeEntry = (who: Who) => pages[who].evaluate(() => sessionStorage.getItem('quorvel.voice.resume'));

/** Bob tries the lobby and is refused: the join's own text, not listed, nothing to resume, idle. */
async function expectRefusedJoin(): Promise<void> {
  // Earlier toasts are dismissed (a click), so the ones counted are this join's.
  const earlier = pages.bob.locator('.toast-card');
  while ((await earlier.count()) > 0) await earlier.first().click({ timeout: 1000 }).catch(() => {});
  const toast = pages.bob.locator('.toast-card', { hasText: 'The voice channel could not be joined.' });
  await joinLobby('bob');
  await toast.waitFor();
  await expect(pages.bob.locator('.toast-card', { hasText: 'The voice connection was lost.' }).count()).resolves.toBe(0);
  const idle = await waitFor(() => view('bob'), (v) => v.activeChannelId === null);
  expect(idle.activeChannelId).toBeNull();
  await waitFor(async () => listedInLobby(), (ids) => !ids.includes(fixtureIds.users.bob));
  expect(listedInLobby()).not.toContain(fixtureIds.users.bob);
  expect(await resumeEntry('bob')).toBeNull();
}

async function joinLobby(who: Who): Promise<void> {
  const sidebar = pages[who].getByRole('complementary', { name: 'Quorvel Lounge' });
  await sidebar.getByRole('button', { name: 'Lobby' }).click();
}

beforeAll(async () => {
  scratch = mkdtempSync(join(tmpdir(), 'quorvel-tones-'));
  for (const who of ['alice', 'bob'] as const) {
    const wav = join(scratch, `${who}.wav`);
    writeFileSync(wav, toneWav(tones[who], 4));
    const browser = await launchWithProfile({
      extraArgs: [
        '--use-fake-ui-for-media-stream',
        '--use-fake-device-for-media-stream',
        `--use-file-for-fake-audio-capture=${wav}`,
        '--autoplay-policy=no-user-gesture-required',
        '--auto-select-desktop-capture-source=Entire screen',
      ],
    });
    browsers[who] = browser;
    await browser.context.addInitScript(recordRemoteTracks);
    pages[who] = browser.page;
    // A failed signalling address lands in the browser's own log, token and all.
    const cdp = await browser.context.newCDPSession(browser.page);
    cdp.on('Log.entryAdded', ({ entry }: { entry: { text: string; url?: string } }) => {
      const line = `${entry.text} ${entry.url ?? ''}`;
      if (carriesToken(line)) tokenLeaks.push(`[${who}] ${line}`);
    });
    browser.page.on('console', (message) => {
      if (carriesToken(message.text())) tokenLeaks.push(`[${who}] ${message.text()}`);
    });
    await cdp.send('Log.enable');
    if (process.env.QUORVEL_VOICE_DEBUG) browser.page.on('console', (message) => console.log(`[${who}] ${message.text()}`));
    await browser.page.goto(suite.client.origin);
    await browser.page.evaluate(sendMicrophoneRaw);
    await browser.page.reload();
    await submitSignIn(browser.page, fixtureCredentials[who]);
  }
}, 180_000);

afterAll(async () => {
  for (const browser of Object.values(browsers)) await browser?.close();
  if (scratch) rmSync(scratch, { recursive: true, force: true });
});

/** Size and a digest of the pixels of the stage's shown stream; a black or frozen picture keeps its digest. */
function shownStreamFrame(): { width: number; height: number; digest: number } {
  const video = document.querySelector<HTMLVideoElement>('.screen-share-video-host video.screen-share-video');
  if (!video || video.videoWidth === 0) return { width: 0, height: 0, digest: 0 };
  const canvas = document.createElement('canvas');
  canvas.width = 160;
  canvas.height = 90;
  const context = canvas.getContext('2d', { willReadFrequently: true })!;
  context.drawImage(video, 0, 0, canvas.width, canvas.height);
  let digest = 0;
  for (const value of context.getImageData(0, 0, canvas.width, canvas.height).data) digest = (digest * 31 + value) >>> 0;
  return { width: video.videoWidth, height: video.videoHeight, digest };
}

describe('voice through the local media server', () => {
  it('carries each microphone to the other page, follows who speaks, mutes, resumes after a reload, shows a screen share and tells of leaving', async () => {
    const { alice, bob } = fixtureIds.users;
    await joinLobby('alice');
    await joinLobby('bob');
    for (const [who, other] of [['alice', bob], ['bob', alice]] as const) {
      const joined = await waitFor(() => view(who), (v) => v.connectionState === 'connected' && v.remoteIdentities.includes(other));
      expect(joined).toMatchObject({ activeChannelId: lobby, connectionState: 'connected', remoteIdentities: [other] });
    }
    expect(tokenLeaks).toEqual([]);

    // Each hears the other's tone.
    const aliceHears = await hears('alice', tones.bob);
    expect(aliceHears?.frequency).toBeCloseTo(tones.bob, -1);
    const bobHears = await hears('bob', tones.alice);
    console.log(`alice hears ${JSON.stringify(aliceHears)}, bob hears ${JSON.stringify(bobHears)}`);
    expect(bobHears?.frequency).toBeCloseTo(tones.alice, -1);
    // The media server reports how each connection fares, so the badge leaves "measuring" (a busy
    // machine's first round trips may well read poor).
    expect(['excellent', 'good', 'poor']).toContain((await waitFor(() => view('alice'), (v) => v.connectionQuality !== 'unknown', 20)).connectionQuality);
    const both = await waitFor(() => view('alice'), (v) => v.activeSpeakers.length === 2);
    expect([...both.activeSpeakers].sort()).toEqual([alice, bob].sort());
    await saveScreenshot(pages.alice, 'voice-media-alice-1280x800');

    // Bob mutes: Alice no longer hears his tone, and he stops being a speaker.
    await pages.bob.evaluate(() => (window as unknown as { __voiceProbe: { toggleMute(): Promise<void> } }).__voiceProbe.toggleMute());
    const onlyAlice = await waitFor(() => view('alice'), (v) => v.activeSpeakers.length === 1);
    expect(onlyAlice.activeSpeakers).toEqual([alice]);
    const muted = await waitFor(() => pages.alice.evaluate(remoteTone), (tone) => tone === null || tone.level < -90 || Math.abs(tone.frequency - tones.bob) > 15);
    expect(muted === null || muted.level < -90 || Math.abs(muted.frequency - tones.bob) > 15).toBe(true);
    await pages.bob.evaluate(() => (window as unknown as { __voiceProbe: { toggleMute(): Promise<void> } }).__voiceProbe.toggleMute());
    expect((await hears('alice', tones.bob))?.frequency).toBeCloseTo(tones.bob, -1);

    // Bob reloads: the call resumes, and the tones flow both ways again.
    await pages.bob.reload();
    const resumed = await waitFor(() => view('bob'), (v) => v.connectionState === 'connected' && v.remoteIdentities.includes(alice));
    expect(resumed).toMatchObject({ activeChannelId: lobby, remoteIdentities: [alice] });
    expect((await hears('bob', tones.alice))?.frequency).toBeCloseTo(tones.alice, -1);
    expect((await hears('alice', tones.bob))?.frequency).toBeCloseTo(tones.bob, -1);
    expect((await view('alice')).remoteIdentities).toEqual([bob]);
    // Alice spoke all along: the media server told Bob's new session so.
    expect((await waitFor(() => view('bob'), (v) => v.activeSpeakers.includes(alice), 8)).activeSpeakers).toContain(alice);

    // Alice shares her screen: Bob's page gets its picture, until she stops.
    const share = (on: boolean) =>
      pages.alice.evaluate((enabled) => (window as unknown as { __voiceProbe: { shareScreen(on: boolean): Promise<void> } }).__voiceProbe.shareScreen(enabled), on);
    await share(true);
    const picture = await waitFor(() => pages.bob.evaluate(remotePicture), (size) => size.width > 0, 40);
    expect(picture.width).toBeGreaterThan(0);
    expect(picture.height).toBeGreaterThan(0);
    await share(false);
    await waitFor(() => pages.bob.evaluate(remotePicture), (size) => size.width === 0, 40);
    expect((await pages.bob.evaluate(remotePicture)).width).toBe(0);

    // Bob leaves from his profile card: Alice's room drops him.
    await pages.bob.getByRole('button', { name: 'Leave voice channel' }).click();
    const alone = await waitFor(() => view('alice'), (v) => v.remoteIdentities.length === 0);
    expect(alone.remoteIdentities).toEqual([]);
    expect((await view('alice')).connectionState).toBe('connected');

    // Bob comes back, and Alice, the owner, disconnects him on the service: his media session ends with it.
    await joinLobby('bob');
    expect((await hears('alice', tones.bob))?.frequency).toBeCloseTo(tones.bob, -1);
    const login = await fetch(`${suite.service.origin}/api/auth/login`, { method: 'POST', headers: { 'content-type': 'application/json' }, body: JSON.stringify(fixtureCredentials.alice) });
    const { accessToken } = (await login.json()) as { accessToken: string };
    const removal = await fetch(`${suite.service.origin}/api/servers/${lounge}/members/${bob}/voice-channel`, {
      method: 'PUT',
      headers: { 'content-type': 'application/json', authorization: `Bearer ${accessToken}` },
      body: JSON.stringify({ channelId: null }),
    });
    expect(removal.status).toBeLessThan(300);
    expect((await waitFor(() => view('alice'), (v) => v.remoteIdentities.length === 0)).remoteIdentities).toEqual([]);
    const silent = await waitFor(() => pages.alice.evaluate(remoteTone), (tone) => tone === null || tone.level < -90 || Math.abs(tone.frequency - tones.bob) > 15);
    expect(silent === null || silent.level < -90 || Math.abs(silent.frequency - tones.bob) > 15).toBe(true);
    expect((await waitFor(() => view('bob'), (v) => v.connectionState === null)).connectionState).toBeNull();
  }, 120_000);

  it('fails a join the service or the media server refuses as a join: a full room, an expired media token', async () => {
    const { alice, bob } = fixtureIds.users;
    const rooms = socialOf(suite.service.core.state).voiceRooms;
    // Sixteen in the lobby already: the service refuses Bob before any token.
    const crowd = Array.from({ length: 15 }, (_, index) => `c0ffee00-0000-4000-8000-${String(index + 1).padStart(12, '0')}`);
    rooms.set(lobby, [alice, ...crowd]);
    await expectRefusedJoin();
    rooms.set(lobby, [alice]);

    // A token that expired: the media server refuses the connection, which the media client ends before it rejects.
    const now = Math.floor(suite.service.core.clock.nowMs() / 1000);
    const expired = signMediaToken(
      { sub: bob, name: 'Bob', room: lobby, canPublishSources: ['microphone'], iat: now - 120, exp: now - 60 },
      suite.service.core.settings.mediaSecret,
    );
    await pages.bob.route('**/api/channels/*/voice/join', async (route) => {
      const response = await route.fetch();
      await route.fulfill({ response, json: { ...(await response.json()), token: expired } });
    });
    await expectRefusedJoin();
    await pages.bob.unroute('**/api/channels/*/voice/join');
  }, 60_000);

  // Reported: Bob, joining while Alice already shared, had a live unmuted track and a 0×0 picture for good.
  it('shows a screen share that was running before the viewer joined, moving', async () => {
    const { alice } = fixtureIds.users;
    if ((await view('alice')).activeChannelId !== lobby) await joinLobby('alice');
    await waitFor(() => view('alice'), (v) => v.connectionState === 'connected' && v.activeChannelId === lobby);
    await pages.alice.evaluate(() => (window as unknown as { __voiceProbe: { shareScreen(on: boolean): Promise<void> } }).__voiceProbe.shareScreen(true));
    // The share has been flowing for a while before Bob comes in.
    await new Promise((resolve) => setTimeout(resolve, 3000));
    await joinLobby('bob');
    await waitFor(() => view('bob'), (v) => v.connectionState === 'connected' && v.remoteIdentities.includes(alice));
    const sidebar = pages.bob.getByRole('complementary', { name: 'Quorvel Lounge' });
    await sidebar.locator('.voice-stream-badge').click();
    // The first picture waits for a key frame through the media server: up to 30 s on a busy two-core machine.
    const first = await waitFor(() => pages.bob.evaluate(shownStreamFrame), (frame) => frame.width > 0, 120);
    expect(first.width).toBeGreaterThan(0);
    expect(first.height).toBeGreaterThan(0);
    const moved = await waitFor(() => pages.bob.evaluate(shownStreamFrame), (frame) => frame.width > 0 && frame.digest !== first.digest, 20);
    expect(moved.digest).not.toBe(first.digest);
    await saveScreenshot(pages.bob, 'voice-media-late-share-bob-1280x800');
    await pages.alice.evaluate(() => (window as unknown as { __voiceProbe: { shareScreen(on: boolean): Promise<void> } }).__voiceProbe.shareScreen(false));
  }, 90_000);
});
