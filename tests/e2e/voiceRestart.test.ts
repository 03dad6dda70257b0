// A call through the local service's media server when the service restarts
// (on the same port, with the same signing key, so the page's session lives
// on): the page ends the call and, once its hub is back, its sidebar lists who
// the fresh service has in the channel, without the page's own user.
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

import { fixtureCredentials, fixtureIds, socialFixtureIds, socialOf, startLocalService, type RunningService } from '@quorvel/local-service';
import type { Browser, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';

import { saveScreenshot } from './support/screenshots';
import { silentWav } from './support/tones';
import { buildAndServeClient, launchChromium, submitSignIn, type ServedClient } from './support/webClient';

const { lobby } = socialFixtureIds.channels;
const signingSecret = 'voice-restart-signing-key-for-the-e2e-test-only';
const scratch = mkdtempSync(join(tmpdir(), 'quorvel-restart-'));
const silence = join(scratch, 'silence.wav');
writeFileSync(silence, silentWav(1));

let service: RunningService;
let client: ServedClient;
let browser: Browser;
let page: Page;

interface Probe {
  voice(): { activeChannelId: string | null; connectionState: string | null };
}
const voice = () => page.evaluate(() => (window as unknown as { __voiceProbe: Probe }).__voiceProbe.voice());
const sidebar = () => page.getByRole('complementary', { name: 'Quorvel Lounge' });
const lobbyUsers = () => sidebar().locator('.voice-mini-user-name').allTextContents();

beforeAll(async () => {
  service = await startLocalService({ media: true, signingSecret });
  [client, browser] = await Promise.all([
    buildAndServeClient(service.origin, { mode: 'e2e-media' }),
    launchChromium(['--use-fake-ui-for-media-stream', '--use-fake-device-for-media-stream', `--use-file-for-fake-audio-capture=${silence}`]),
  ]);
  page = await (await browser.newContext({ viewport: { width: 1280, height: 800 }, locale: 'en-US' })).newPage();
  if (process.env.QUORVEL_VOICE_DEBUG) page.on('console', (message) => console.log(`[page] ${message.text()}`));
  await page.goto(client.origin);
  await submitSignIn(page, fixtureCredentials.alice);
}, 180_000);

afterAll(async () => {
  await browser?.close();
  await client?.close();
  await service?.stop();
  rmSync(scratch, { recursive: true, force: true });
});

describe('a call when the service restarts', () => {
  // Reported: the call ended ("Not joined") but the sidebar went on with "Lobby — Alice, Bob" while the service listed only Bob;
  // and the seated Bob, with no media session, never left, so the pages disagreed about him.
  it('ends the call and lists only who the restarted service has in the channel, the seated occupant until his grace ends', async () => {
    await sidebar().getByRole('button', { name: 'Lobby' }).click();
    await expect.poll(voice).toMatchObject({ activeChannelId: lobby, connectionState: 'connected' });
    // The join has finished (microphone and all), not only the media connection.
    await expect.poll(() => page.locator('.voice-stage-header .panel-chip').textContent()).toBe('Connected');
    await expect.poll(lobbyUsers).toEqual(expect.arrayContaining(['Alice']));

    const { port } = service;
    await service.stop();
    service = await startLocalService({ media: true, signingSecret, port });

    await page.locator('.toast-card', { hasText: 'The voice connection was lost. Join again to keep talking.' }).waitFor({ timeout: 30_000 });
    await expect.poll(voice).toMatchObject({ activeChannelId: null });
    await expect.poll(() => page.locator('.voice-panel-actions .panel-chip').textContent()).toBe('Not joined');
    expect(socialOf(service.core.state).voiceRooms.get(lobby)).toEqual([fixtureIds.users.bob]);
    // The fresh service seats Bob as a join that has yet to connect; a short grace keeps the test quick.
    service.media!.lostSessionGraceMs = 3_000;
    service.media!.takeListingsAsSeen();
    await expect.poll(() => socialOf(service.core.state).voiceRooms.get(lobby), { timeout: 10_000 }).toEqual([]);
    // The hub reconnects within its retry delays; the list follows the fresh service, Bob's leave included.
    await expect.poll(lobbyUsers, { timeout: 30_000 }).toEqual([]);
    await saveScreenshot(page, 'voice-restart-sidebar-1280x800');
  }, 120_000);
});
