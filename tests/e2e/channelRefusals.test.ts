// What a plain member is offered in Debian's Chromium where the channel's rules
// refuse it: Carol opens #random, whose history she may not read and where she
// may not send, and the Lobby, which she may not connect to. The list says the
// history is refused instead of inviting a first message, the composer is
// held disabled and says why, and the voice stage offers no join; the service
// gets neither a history request nor a join. English and Turkish, at 1280 x
// 800 and 900 x 600.
import { fixtureCredentials, fixtureIds, socialFixtureIds } from '@quorvel/local-service';
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';

import { browserSuite } from './support/browserSuite';
import { channelRow } from './support/channelTree';
import { expectInsideWindow, screenshotBothSizes } from './support/screenshots';
import { callAs } from './support/serviceCalls';

const { lounge } = fixtureIds.servers;
const { random, lobby } = socialFixtureIds.channels;
const everyoneDenies = (...denyPermissions: string[]) => ({
  overrides: [{ targetType: 'Everyone', targetRoleId: null, targetUserId: null, allowPermissions: [], denyPermissions }],
});

const suite = browserSuite({
  seed: async (service) => {
    for (const [channelId, denied] of [
      [random, ['ReadMessageHistory', 'SendMessages']],
      [lobby, ['Connect']],
    ] as const) {
      const saved = await callAs(service, fixtureCredentials.alice, 'PUT', `/api/servers/${lounge}/channels/${channelId}/permissions`, everyoneDenies(...denied));
      expect(saved.status).toBe(204);
    }
  },
});

const texts = {
  en: { history: "You cannot read this channel's history", composer: 'You cannot write here.', voice: 'You cannot connect to this voice channel.', join: 'Join voice' },
  tr: { history: 'Bu kanalın geçmişini okuyamazsın', composer: 'Burada yazamazsın.', voice: 'Bu ses kanalına bağlanamazsın.', join: 'Sese katıl' },
};

async function openAsCarol(locale: string): Promise<Page> {
  const page = await suite.signedInPage(fixtureCredentials.carol, { locale });
  await channelRow(page, 'random').waitFor();
  return page;
}

describe.each([
  ['en', 'en-US'],
  ['tr', 'tr-TR'],
] as const)('what the rules refuse, as a plain member (%s)', (language, locale) => {
  it('shows the history refused, the composer disabled and no way into the voice channel', async () => {
    const page = await openAsCarol(locale);
    const shown = texts[language];
    suite.service.control.clearRequests();

    await channelRow(page, 'random').locator('.channel-item').click();
    const panel = page.locator(`[data-channel-id="${random}"]`);
    await panel.getByRole('status').filter({ hasText: shown.history }).waitFor();
    const composer = panel.getByPlaceholder(shown.composer);
    await expect(composer.isDisabled()).resolves.toBe(true);
    await expect(panel.locator('.message-empty-card', { hasText: /There is no trace|henüz iz yok/ }).count()).resolves.toBe(0);
    await screenshotBothSizes(page, `channel-refusals/text-${language}`, { settle: 200, after: (size) => expectInsideWindow(page, '.composer-shell', 'composer', size) });
    const historyReads = suite.service.control.requests({ method: 'GET', route: '/api/channels/{channelId}/messages' });
    expect(historyReads.map((entry) => entry.path).filter((path) => path.includes(random))).toEqual([]);

    await channelRow(page, 'Lobby').locator('.channel-item').click();
    const stage = page.locator(`.voice-panel[data-channel-id="${lobby}"]`);
    await stage.getByRole('status').filter({ hasText: shown.voice }).waitFor();
    await expect(stage.getByRole('button', { name: shown.join }).count()).resolves.toBe(0);
    await screenshotBothSizes(page, `channel-refusals/voice-${language}`, { settle: 200 });
    expect(suite.service.control.requests({ method: 'POST', route: '/api/channels/{channelId}/voice/join' })).toHaveLength(0);
  });
});
