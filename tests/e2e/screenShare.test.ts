// Screen share in a real browser against the local service, with the e2e
// build's fake media room: the stage of a joined voice channel, a share of the
// browser's fake display capture playing in the centre, a preset change that
// restarts it, and a leave that ends it silently.
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

import { fixtureCredentials, fixtureIds, socialFixtureIds } from '@quorvel/local-service';
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';

import { browserSuite } from './support/browserSuite';
import { saveScreenshot } from './support/screenshots';
import { silentWav } from './support/tones';
import { submitSignIn, switchLocale } from './support/webClient';

const { lobby } = socialFixtureIds.channels;
const { alice, bob } = fixtureIds.users;

interface ShareProbe {
  calls: Array<{ enabled: boolean; width?: number; frameRate?: number }>;
  track: { readyState: string; width?: number } | null;
}
interface FakeRoomHandle {
  connectRemote(identity: string, options: { name: string; microphone: boolean }): void;
  emitActiveSpeakers(identities: string[]): void;
}
interface Probe {
  voice(): { activeChannelId: string | null; connecting: boolean };
  screenShare(): ShareProbe;
  lastRoom(): FakeRoomHandle;
}

// The browser's own fake capture answers getDisplayMedia without a picker.
// Its fake microphone is silent: the default one beeps, and the own speaking
// monitor would take the card's highlight back from the fake room's speakers.
const scratch = mkdtempSync(join(tmpdir(), 'quorvel-share-'));
const silence = join(scratch, 'silence.wav');
writeFileSync(silence, silentWav(1));

// One page for the whole file: the tests after the first go on in its session.
const suite = browserSuite({
  mode: 'e2e',
  resetEachTest: false,
  chromiumArgs: ['--use-fake-ui-for-media-stream', '--use-fake-device-for-media-stream', `--use-file-for-fake-audio-capture=${silence}`, '--auto-select-desktop-capture-source=Entire screen'],
});
let page: Page;

beforeAll(async () => {
  page = await suite.newPage();
});

afterAll(() => rmSync(scratch, { recursive: true, force: true }));

const shareProbe = () => page.evaluate(() => (window as unknown as { __voiceProbe: Probe }).__voiceProbe.screenShare());
const inRoom = (script: string) => page.evaluate(script);
const roomHandle = `window.__voiceProbe.lastRoom()`;

const screenshot = (name: string) => saveScreenshot(page, `screen-share-${name}`, { settle: 400 });

// The profile card's share button keeps its fixed Turkish label in both languages.
const texts = {
  en: { lobby: 'Lobby', share: 'Screen share', start: 'Start stream', settings: 'Stream settings', close: 'Close', leave: 'Leave channel', speaking: 'Speaking' },
  tr: { lobby: 'Lobby', share: 'Ekran paylaşımı', start: 'Yayını başlat', settings: 'Yayın ayarları', close: 'Kapat', leave: 'Kanaldan ayrıl', speaking: 'Konuşuyor' },
} as const;

/** Joins the lobby from the sidebar. */
async function joinLobby(locale: 'en' | 'tr'): Promise<void> {
  await page.locator('.channel-sidebar, aside').getByRole('button', { name: texts[locale].lobby }).first().click();
  await expect
    .poll(() => page.evaluate(() => (window as unknown as { __voiceProbe: Probe }).__voiceProbe.voice()))
    .toMatchObject({ activeChannelId: lobby, connecting: false });
}

/**
 * Joins the lobby; Bob comes in without a microphone (the fake room's remote
 * tracks are not real ones) and the user speaks.
 */
async function joinWithBobSpeaking(locale: 'en' | 'tr'): Promise<void> {
  await joinLobby(locale);
  // The own speaking monitor, started with the join, writes its first reading
  // (silence) on its first animation frame: the fake room's speakers go after it.
  await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
  await inRoom(`${roomHandle}.connectRemote(${JSON.stringify(bob)}, { name: 'Bob', microphone: false }); ${roomHandle}.emitActiveSpeakers([${JSON.stringify(alice)}]); null`);
}

/** Controls of the share view that do not lie wholly inside its panel, as they stand unscrolled. */
function controlsOutsidePanel(): Promise<string[]> {
  return page.evaluate(() => {
    const panel = document.querySelector('.screen-share-panel')?.getBoundingClientRect();
    if (!panel) return ['no panel'];
    return [...document.querySelectorAll('.screen-share-controls button')]
      .map((button) => ({ label: button.textContent ?? '', box: button.getBoundingClientRect() }))
      .filter(({ box }) => box.top < panel.top || box.bottom > panel.bottom)
      .map(({ label, box }) => `${label}: ${Math.round(box.top)}–${Math.round(box.bottom)} outside ${Math.round(panel.top)}–${Math.round(panel.bottom)}`);
  });
}

/** The stage's hint names the corner where the profile card really is. */
async function expectControlsHintTrue(locale: 'en' | 'tr'): Promise<void> {
  const card = await page.locator('.profile-card').boundingBox();
  const width = page.viewportSize()?.width ?? 0;
  const side = card && card.x + card.width / 2 > width / 2 ? 'right' : 'left';
  const corner = { en: { right: 'at the bottom right', left: 'at the bottom left' }, tr: { right: 'sağ alttaki', left: 'sol alttaki' } }[locale][side];
  await expect(page.locator('.voice-controls').textContent()).resolves.toContain(corner);
}

async function leaveFromTheView(locale: 'en' | 'tr'): Promise<void> {
  await page.locator('.screen-share-controls').getByRole('button', { name: texts[locale].leave }).click();
  await expect.poll(() => page.evaluate(() => (window as unknown as { __voiceProbe: Probe }).__voiceProbe.voice().activeChannelId)).toBeNull();
}

describe('screen share in a real browser', () => {
  it('shares the display from the stage, restarts on a preset change and ends silently on leave', async () => {
    await page.goto(suite.client.origin);
    await submitSignIn(page, fixtureCredentials.alice);
    await joinWithBobSpeaking('en');

    // The stage: one card each, the speaker's lifted.
    const cards = page.locator('.voice-stage-grid .voice-card');
    await expect.poll(() => cards.count()).toBe(2);
    const ownCard = page.locator(`.voice-card[data-user-id="${alice}"]`);
    await expect.poll(() => ownCard.getAttribute('class')).toBe('voice-card is-speaking');
    await expect(ownCard.locator('.voice-state').textContent()).resolves.toBe('Speaking');
    const bobCard = page.locator(`.voice-card[data-user-id="${bob}"]`);
    await expect(bobCard.getAttribute('class')).resolves.toBe('voice-card');
    await expect(bobCard.locator('.voice-state').textContent()).resolves.toBe('Microphone off');
    await screenshot('stage-en-1280x800');
    await expectControlsHintTrue('en');

    // Start: the dialog closes once the own share is shown, playing the captured display.
    await page.getByRole('button', { name: texts.en.share, exact: true }).click();
    await screenshot('modal-en-1280x800');
    await page.getByRole('button', { name: texts.en.start }).click();
    const video = page.locator('.screen-share-video-host video.screen-share-video');
    await video.waitFor();
    await expect.poll(() => page.locator('.screen-share-modal').count()).toBe(0);
    await expect
      .poll(() => video.evaluate((element: HTMLVideoElement) => !element.paused && element.readyState >= 2 && element.videoWidth > 0 && element.muted))
      .toBe(true);
    await expect(page.locator('.screen-share-panel .center-panel-title').textContent()).resolves.toBe('You are live');
    await page.locator('.toast-card', { hasText: 'The stream started.' }).waitFor();
    let share = await shareProbe();
    expect(share.calls).toEqual([{ enabled: true, width: 1920, frameRate: 30 }]);
    expect(share.track?.readyState).toBe('live');
    await screenshot('view-en-1280x800');
    await expect(controlsOutsidePanel()).resolves.toEqual([]);

    // A preset change while live restarts the share with the new preset, without a toast of its own.
    await page.getByRole('button', { name: texts.en.settings }).click();
    await page.locator('.screen-share-choice', { hasText: '720p' }).click();
    await expect.poll(async () => (await shareProbe()).calls.length).toBe(3);
    share = await shareProbe();
    expect(share.calls).toEqual([
      { enabled: true, width: 1920, frameRate: 30 },
      { enabled: false, width: undefined, frameRate: undefined },
      { enabled: true, width: 1280, frameRate: 30 },
    ]);
    await expect.poll(() => page.getByText('Selected profile: 720p • 30 FPS').count()).toBe(1);
    await page.locator('.screen-share-modal .modal-actions').getByRole('button', { name: texts.en.close }).click();
    await expect.poll(() => video.evaluate((element: HTMLVideoElement) => !element.paused && element.videoWidth > 0)).toBe(true);

    // Leaving from the view ends the share without a word and forgets the preset: the next session starts at 1080p.
    await leaveFromTheView('en');
    share = await shareProbe();
    expect(share.calls.at(-1)).toEqual({ enabled: false, width: undefined, frameRate: undefined });
    expect(share.track).toBeNull();
    await expect(page.locator('.toast-card', { hasText: 'The stream ended.' }).count()).resolves.toBe(0);
    await expect(page.locator('.screen-share-panel').count()).resolves.toBe(0);
    await joinLobby('en');
    await page.getByRole('button', { name: texts.en.share, exact: true }).click();
    await expect(page.getByText('Selected profile: 1080p • 30 FPS').count()).resolves.toBe(1);
    await page.locator('.screen-share-modal .modal-actions').getByRole('button', { name: texts.en.close }).click();
    await page.locator('.voice-panel .voice-leave-button').click();
    await expect.poll(() => page.evaluate(() => (window as unknown as { __voiceProbe: Probe }).__voiceProbe.voice().activeChannelId)).toBeNull();
  });

  it.each([
    ['tr', { width: 900, height: 600 }],
    ['en', { width: 900, height: 600 }],
    ['tr', { width: 1280, height: 800 }],
  ] as const)('reads well in %s at %o', async (locale, viewport) => {
    await page.setViewportSize(viewport);
    await switchLocale(page, locale);
    const size = `${viewport.width}x${viewport.height}`;
    await joinWithBobSpeaking(locale);
    await page.locator(`.voice-card[data-user-id="${alice}"].is-speaking`).waitFor();
    await screenshot(`stage-${locale}-${size}`);
    await expectControlsHintTrue(locale);
    await page.getByRole('button', { name: texts[locale].share, exact: true }).click();
    await screenshot(`modal-${locale}-${size}`);
    await page.getByRole('button', { name: texts[locale].start }).click();
    await expect.poll(() => page.locator('.screen-share-video').evaluate((element: HTMLVideoElement) => !element.paused && element.videoWidth > 0)).toBe(true);
    await screenshot(`view-${locale}-${size}`);
    await expect(controlsOutsidePanel()).resolves.toEqual([]);
    await leaveFromTheView(locale);
    await page.setViewportSize({ width: 1280, height: 800 });
  });
});
