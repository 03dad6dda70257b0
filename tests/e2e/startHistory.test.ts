// A stored session's start in Chromium against the local service: the first
// text channel's newest page is asked for with the first server's structure,
// before the hub is connected and before the message list opens. A message bob
// posts after that page was answered but before the page's hub joined the
// server's group reaches the page by no event; it must still show, once, in
// order before one bob posts once the hub is in the group.
// The hub's negotiation and one request of the server's structure are held by
// the test (released, not timed), so the steps happen in that order. The
// client is the "e2e" build, so the test can see what the page's store holds
// before the list shows it.
import { fixtureCredentials, fixtureIds, socialFixtureIds } from '@quorvel/local-service';
import type { Page, Route } from 'playwright-core';
import { describe, expect, it } from 'vitest';

import { browserSuite } from './support/browserSuite';
import { saveScreenshot } from './support/screenshots';
import { postMessage, untilInHubGroup } from './support/serviceCalls';

const suite = browserSuite({ mode: 'e2e' });
const { alice } = fixtureIds.users;
const { lounge } = fixtureIds.servers;
const { welcome } = socialFixtureIds.channels;

/** Requests that wait for the test's word before they go on to the service. */
async function hold(page: Page, pattern: string): Promise<() => void> {
  let release: () => void = () => undefined;
  const released = new Promise<void>((resolve) => (release = resolve));
  await page.route(pattern, async (route: Route) => {
    await released;
    await route.continue();
  });
  return release;
}

/** Whether the page's channel store holds a message with this text in the channel. */
function storeHolds(page: Page, channelId: string, content: string): Promise<boolean> {
  return page.evaluate(
    `window.__quorvelProbe().then(({ stores }) => (stores.useChannelMessageStore.getState().messages[${JSON.stringify(channelId)}] ?? []).some((message) => message.content === ${JSON.stringify(content)}))`,
  ) as Promise<boolean>;
}

describe("the first channel's history asked for at the start", () => {
  it('shows a message posted between its answer and the hub joining, once and in order', async () => {
    const page = await suite.signedInPage(fixtureCredentials.alice);
    const rows = page.locator('.message-row');
    await rows.first().waitFor({ timeout: 20_000 });
    await untilInHubGroup(suite.service, alice, `channel:${welcome}`);

    // Started again on the stored session, with the hub and the structure's roles held back.
    const releaseHub = await hold(page, '**/hubs/chat/negotiate*');
    const releaseStructure = await hold(page, `**/api/servers/${lounge}/roles`);
    const historyAnswered = page.waitForResponse((response) => new URL(response.url()).pathname === `/api/channels/${welcome}/messages`);
    await page.reload();
    // Answered while the structure, and with it the message list, still waits.
    expect((await historyAnswered).status()).toBe(200);
    await expect(rows.count()).resolves.toBe(0);

    const beforeJoin = 'Posted before the hub joined the Lounge';
    await postMessage(suite.service, fixtureCredentials.bob, welcome, beforeJoin);
    releaseHub();
    await untilInHubGroup(suite.service, alice, `server:${lounge}`);
    // This one comes live, through the server's group, before the list opens.
    const live = 'Posted once the hub was in the Lounge';
    await postMessage(suite.service, fixtureCredentials.bob, welcome, live);
    await expect.poll(() => storeHolds(page, welcome, live), { timeout: 10_000 }).toBe(true);
    releaseStructure();

    await rows.filter({ hasText: beforeJoin }).waitFor({ timeout: 15_000 });
    await rows.filter({ hasText: live }).waitFor();
    const texts = await rows.locator('.message-content').allInnerTexts();
    expect(texts.filter((text) => text.includes(beforeJoin))).toHaveLength(1);
    expect(texts.filter((text) => text.includes(live))).toHaveLength(1);
    expect(texts.findIndex((text) => text.includes(beforeJoin))).toBeLessThan(texts.findIndex((text) => text.includes(live)));
    await saveScreenshot(page, 'start-history-caught-up-en-1280x800');
  }, 60_000);
});
