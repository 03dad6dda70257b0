// Channel topics in Debian's Chromium against the local service: each channel
// shows its own topic or none. #welcome and #general have topics; #random and
// the Lobby voice channel have none, and showed #welcome's ("Start here: rules
// and news.") in their headers. Screenshots of #random in English and Turkish
// at the default window size and at the 900 x 600 minimum.
import { fixtureCredentials, socialFixtureIds } from '@quorvel/local-service';
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';

import { browserSuite } from './support/browserSuite';
import { channelRow } from './support/channelTree';
import { screenshotBothSizes, stageOverflow } from './support/screenshots';

const { welcome, general, random, lobby } = socialFixtureIds.channels;
const welcomeTopic = 'Start here: rules and news.';

const suite = browserSuite();

const centre = (page: Page) => page.locator('.workspace-center');
/** The subtitle lines of the panel of one channel (none when it shows no topic). */
const subtitles = (page: Page, channelId: string) => centre(page).locator(`[data-channel-id="${channelId}"] .center-panel-subtitle`).allTextContents();

async function open(page: Page, name: string, channelId: string) {
  await channelRow(page, name).locator('.channel-item').click();
  await centre(page).locator(`[data-channel-id="${channelId}"]`).getByRole('heading', { name, exact: true }).waitFor();
}

describe('channel topics in a real browser', () => {
  it('shows each channel its own topic or none, in the chat header and on the voice stage', async () => {
    const page = await suite.signedInPage(fixtureCredentials.alice);
    await centre(page).locator(`[data-channel-id="${welcome}"]`).getByRole('heading', { name: 'welcome', exact: true }).waitFor();
    await expect(subtitles(page, welcome)).resolves.toEqual([welcomeTopic]);

    await open(page, 'random', random);
    await expect(subtitles(page, random)).resolves.toEqual([]);
    await expect(centre(page).textContent()).resolves.not.toContain(welcomeTopic);
    await screenshotBothSizes(page, 'channel-topic-none-en', { after: async () => expect(await stageOverflow(page)).toBe(0) });

    await open(page, 'general', general);
    await expect(subtitles(page, general)).resolves.toEqual(['Anything goes.']);

    await open(page, 'Lobby', lobby);
    await expect(subtitles(page, lobby)).resolves.toEqual([]);
    await expect(centre(page).textContent()).resolves.not.toContain(welcomeTopic);
  });

  it('shows no other channel’s topic in Turkish either', async () => {
    const page = await suite.signedInPage(fixtureCredentials.alice, { locale: 'tr-TR' });
    await centre(page).locator(`[data-channel-id="${welcome}"]`).getByRole('heading', { name: 'welcome', exact: true }).waitFor();
    await open(page, 'random', random);
    await expect(subtitles(page, random)).resolves.toEqual([]);
    await screenshotBothSizes(page, 'channel-topic-none-tr', { after: async () => expect(await stageOverflow(page)).toBe(0) });
  });
});
