// The profile card and the audio settings in a real browser against the local
// service, with the e2e build's fake media room and Chromium's fake microphone:
// the card's mute and deafen reach the media client, the microphone test meter
// rises from the fake device, and the tab follows a switch to Turkish.
import { fixtureCredentials, fixtureIds, socialFixtureIds } from '@quorvel/local-service';
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';

import { browserSuite } from './support/browserSuite';
import { drawnText } from './support/drawnText';
import { screenshotBothSizes } from './support/screenshots';

const { lobby } = socialFixtureIds.channels;
const { bob } = fixtureIds.users;

const suite = browserSuite({ mode: 'e2e', chromiumArgs: ['--use-fake-ui-for-media-stream', '--use-fake-device-for-media-stream'] });
let page: Page;

/** One screenshot per size; the window ends at 1280x800. */
const screenshots = (name: string) => screenshotBothSizes(page, `profile-card-${name}`, { settle: 300 });

const room = (script: string) => page.evaluate(`(() => { const room = window.__voiceProbe.lastRoom(); ${script} })()`);
const bobHeard = () => room(`return room.remoteParticipants.get(${JSON.stringify(bob)}).microphoneElements().length;`);
const micCalls = () => room('return room.localParticipant.microphoneEnabledCalls;') as Promise<boolean[]>;
const card = () => page.locator('.profile-card');

describe('the profile card and the audio settings in a real browser', () => {
  it('mutes and deafens from the card, tests the microphone and turns the tab Turkish', async () => {
    page = await suite.signedInPage(fixtureCredentials.alice);
    await card().waitFor();
    await expect.poll(() => card().locator('.profile-presence-text').textContent()).toBe('Online');
    await screenshots('idle-en');
    await card().locator('.profile-presence-button').click();
    await page.locator('.profile-presence-menu').waitFor();
    await screenshots('presence-menu-en');
    await page.keyboard.press('Escape');

    // A fake-room session with Bob speaking into a real (silent) track.
    await page.locator('.channel-sidebar, aside').getByRole('button', { name: 'Lobby' }).first().click();
    // The join also loads the noise suppressor, which takes a while on a busy machine.
    await expect.poll(() => page.evaluate(() => (window as unknown as { __voiceProbe: { voice(): { activeChannelId: string | null; connecting: boolean } } }).__voiceProbe.voice()), { timeout: 20_000 }).toMatchObject({
      activeChannelId: lobby,
      connecting: false,
    });
    await room(`room.connectRemote(${JSON.stringify(bob)}, { name: 'Bob' });`);
    await expect.poll(bobHeard).toBe(1);
    await expect.poll(() => card().locator('.profile-presence-text').textContent()).toMatch(/ \/ Lobby$/);

    await card().getByRole('button', { name: 'Mute microphone', exact: true }).click();
    await expect.poll(async () => (await micCalls()).at(-1)).toBe(false);
    await card().getByRole('button', { name: 'Unmute microphone', exact: true }).waitFor();
    await card().getByRole('button', { name: 'Turn sound off', exact: true }).click();
    await expect.poll(bobHeard).toBe(0);
    await expect(card().getByRole('button', { name: 'Turn sound on', exact: true }).getAttribute('class')).resolves.toContain('is-active');
    await screenshots('in-call-en');
    await card().getByRole('button', { name: 'Turn sound on', exact: true }).click();
    await expect.poll(bobHeard).toBe(1);

    // Settings → test microphone: the fake device's tone lifts the meter.
    await card().getByRole('button', { name: 'Settings', exact: true }).click();
    const dialog = page.getByRole('dialog');
    await dialog.getByRole('button', { name: 'Test microphone' }).click();
    await expect.poll(() => dialog.locator('.mic-test-meter').getAttribute('data-level').then(Number), { timeout: 10_000 }).toBeGreaterThan(0);
    await expect.poll(() => dialog.getByRole('option').filter({ hasText: /fake|Fake|Microphone/ }).count()).toBeGreaterThan(0);
    await screenshots('audio-tab-en');

    await dialog.getByRole('combobox', { name: 'Interface language' }).selectOption('tr');
    await dialog.getByRole('button', { name: 'Testi durdur' }).waitFor();
    await expect(dialog.getByText('Gürültü engelleme', { exact: true }).count()).resolves.toBe(1);
    await screenshots('audio-tab-tr');
    await dialog.getByRole('button', { name: 'Testi durdur' }).click();
    await expect.poll(() => dialog.locator('.mic-test-meter').getAttribute('data-level')).toBe('0');
    await dialog.getByRole('button', { name: 'Kapat' }).click();
    await expect.poll(() => page.getByRole('dialog').count()).toBe(0);
    await screenshots('in-call-tr');

    await card().getByRole('button', { name: 'Ses kanalından ayrıl' }).click();
    await expect.poll(() => card().locator('.profile-presence-text').textContent()).toBe('Çevrim içi');
    await screenshots('idle-tr');
    await card().locator('.profile-presence-button').click();
    await screenshots('presence-menu-tr');
  }, 120_000);

  it.each([
    ['en', 'en-US'],
    ['tr', 'tr-TR'],
  ])('names the voice location as the sidebar does, whatever controls the names hold (%s)', async (language, locale) => {
    // Read raw, these two give "Bank hq) Official (support / voice".
    const { state } = suite.service.core;
    const channel = state.channels.get(lobby)!;
    state.servers.get(channel.serverId)!.name = '\u202DBank\u202C \u2067Official (support';
    channel.name = 'voice\u2067 (hq';
    page = await suite.signedInPage(fixtureCredentials.alice, { locale });
    await page.locator('nav.server-dock').getByRole('button', { name: 'Bank Official (support' }).click();
    const voiceRow = page.locator('aside.channel-panel .channel-item', { hasText: 'voice (hq' }).first();
    await voiceRow.waitFor({ timeout: 20_000 });
    await expect(drawnText(voiceRow.locator('.channel-item-name'))).resolves.toBe('voice (hq');
    await voiceRow.click();
    await expect.poll(() => page.evaluate(() => (window as unknown as { __voiceProbe: { voice(): { activeChannelId: string | null } } }).__voiceProbe.voice().activeChannelId), { timeout: 20_000 }).toBe(lobby);

    const line = card().locator('.profile-presence-text');
    await expect.poll(() => drawnText(line), { timeout: 10_000 }).toBe('Bank Official (support / voice (hq');
    await expect(card().locator('.profile-presence-button').getAttribute('title')).resolves.toBe('Bank Official (support / voice (hq');
    await expect(drawnText(page.locator('aside.channel-panel .channel-server-name'))).resolves.toBe('Bank Official (support');
    await screenshotBothSizes(page, `profile-card-hostile-location-${language}`, {
      settle: 300,
      after: async () => expect(drawnText(line)).resolves.toBe('Bank Official (support / voice (hq'),
    });
  });
});
