// The page's connections cut while it works, in Chromium against the local
// service, through a proxy the tests cut (every REST request in flight and the
// hub's socket are reset, new connections refused for a while):
// - a conversation send whose answer is lost is posted by the service; the page
//   keeps the text as unconfirmed, and the catch-up after the reconnect finds
//   it, so nothing is posted twice;
// - a channel send while the service cannot be reached is never posted; after
//   the catch-up its text is still in the box, marked as not sent, and one
//   press of Enter posts it once;
// - a soak of hub drops of three kinds (the hub aborting the socket, a TCP cut,
//   a close record) while bob posts, in a channel and in a conversation: the
//   page holds every message once, in the service's order, without the test
//   scrolling anything.
// The client is the "e2e" build, so a test can read the page's own stores.
import { fixtureCredentials, fixtureIds, socialFixtureIds } from '@quorvel/local-service';
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';

import { browserSuite } from './support/browserSuite';
import { openChannel } from './support/channelTree';
import { overflowingTextsIn, saveScreenshot, screenshotBothSizes } from './support/screenshots';
import { callAs, tokenOf, untilHubAnswers, untilInHubGroup } from './support/serviceCalls';

const suite = browserSuite({ cutProxy: true, mode: 'e2e' });
const { alice } = fixtureIds.users;
const { aliceBob, weekend } = socialFixtureIds.conversations;

/** The page's own stores, read through the build's test probe. */
function fromStores<T>(page: Page, expression: string): Promise<T> {
  return page.evaluate(`window.__quorvelProbe().then(({ stores }) => (${expression}))`) as Promise<T>;
}

const panel = (page: Page) => page.locator('.conversation-center-panel');
/** No text of the conversation's composer runs past its box. */
const composerFits = (page: Page) => async () => expect(await overflowingTextsIn(page, '.friends-chat-composer *:not(textarea)')).toEqual([]);
const toast = (page: Page, text: string) => page.locator('.toast-message').filter({ hasText: text });

async function openConversation(title: string, conversationId: string): Promise<Page> {
  const page = await suite.signedInPage(fixtureCredentials.alice);
  await page.locator('.workspace-bottom-rail button.is-home').click();
  await page.locator('.conversation-inbox-item').filter({ hasText: title }).first().click();
  await panel(page).locator('.friend-message-row').first().waitFor({ timeout: 20_000 });
  await untilInHubGroup(suite.service, alice, `conversation:${conversationId}`);
  return page;
}

/** The conversation's messages as the service holds them, oldest first. */
async function servicePosts(conversationId: string): Promise<Array<{ id: string; content: string }>> {
  const answer = await callAs(suite.service, fixtureCredentials.bob, 'GET', `/api/conversations/${conversationId}/messages?limit=100`);
  expect(answer.status).toBe(200);
  return ((await answer.json()) as { messages: Array<{ id: string; content: string }> }).messages;
}

describe('a conversation send whose answer is lost', () => {
  it.each([
    ['direct', 'Bob', aliceBob],
    ['group', 'Weekend plans', weekend],
  ])('in a %s conversation is kept as unconfirmed, found posted after the reconnect, and never posted twice', async (_kind, title, conversationId) => {
    const page = await openConversation(title, conversationId);
    const text = `Sent into the cut to ${title}`;
    suite.service.control.failNext({ method: 'POST', path: `/api/conversations/${conversationId}/messages`, delayMs: 2_500 });
    const composer = panel(page).locator('.composer-input');
    await composer.fill(text);
    await composer.press('Enter');
    await page.waitForTimeout(800);
    suite.proxy.cut(8_000);

    // The service posts it; the page, without an answer, does not call it failed.
    await toast(page, 'the message may have been sent').waitFor({ timeout: 10_000 });
    await expect(toast(page, 'could not be reached').count()).resolves.toBe(0);
    await expect.poll(async () => (await servicePosts(conversationId)).filter((message) => message.content === text).length).toBe(1);
    await expect(composer.inputValue()).resolves.toBe(text);
    await panel(page).getByText('Not confirmed: this message may have been sent already.').waitFor();
    if (conversationId === aliceBob) await screenshotBothSizes(page, 'conversation-unconfirmed-en', { after: composerFits(page) });

    // Back online, the catch-up finds it: shown once, and the text leaves the box.
    await expect.poll(() => composer.inputValue(), { timeout: 40_000 }).toBe('');
    await expect(panel(page).locator('.friend-message-row').filter({ hasText: text }).count()).resolves.toBe(1);
    await expect(panel(page).getByText('Not confirmed: this message may have been sent already.').count()).resolves.toBe(0);
    await composer.press('Enter');
    await page.waitForTimeout(500);
    expect((await servicePosts(conversationId)).filter((message) => message.content === text)).toHaveLength(1);
    await expect(toast(page, 'could not be reached').count()).resolves.toBe(0);
  }, 90_000);

  it('is marked in Turkish too', async () => {
    const page = await suite.signedInPage(fixtureCredentials.alice, { locale: 'tr-TR' });
    await page.locator('.workspace-bottom-rail button.is-home').click();
    await page.locator('.conversation-inbox-item').filter({ hasText: 'Bob' }).first().click();
    await panel(page).locator('.friend-message-row').first().waitFor({ timeout: 20_000 });
    // The state a lost answer leaves, put in directly: the steps are the test above.
    await page.evaluate(
      `window.__quorvelProbe().then((probe) => {
        probe.useComposerDraftStore.getState().draftChanged('conversation:${aliceBob}', 'Kesintide gönderildi');
        probe.useUnconfirmedSendStore.getState().sendUnanswered('conversation:${aliceBob}', 'Kesintide gönderildi');
      })`,
    );
    await panel(page).getByText('Onaylanmadı: bu mesaj zaten gönderilmiş olabilir.').waitFor();
    await screenshotBothSizes(page, 'conversation-unconfirmed-tr', { after: composerFits(page) });
  });
});

describe('a channel send while the service cannot be reached', () => {
  const general = socialFixtureIds.channels.general;
  const notSentMark = 'Not sent: the server never received this message. Press Enter to send it.';

  /** The channel's messages with this text, as the service holds them. */
  async function postedInGeneral(text: string): Promise<number> {
    const answer = await callAs(suite.service, fixtureCredentials.bob, 'GET', `/api/channels/${general}/messages?limit=100`);
    expect(answer.status).toBe(200);
    return ((await answer.json()) as { messages: Array<{ content: string }> }).messages.filter((message) => message.content === text).length;
  }

  it('is marked not sent after the catch-up, keeps its text, and one Enter posts it once', async () => {
    const page = await suite.signedInPage(fixtureCredentials.alice);
    await page.locator('.message-row').first().waitFor({ timeout: 20_000 });
    await openChannel(page, 'general', general);
    await untilInHubGroup(suite.service, alice, `channel:${general}`);
    const composer = page.locator('.composer-input');
    const text = 'Sent while the service was out of reach';
    await composer.fill(text);

    // Refused from the first byte: the send never reaches the service.
    suite.proxy.cut(3_000);
    await composer.press('Enter');
    await toast(page, 'No answer from the server').waitFor({ timeout: 10_000 });
    await expect.poll(() => suite.proxy.cutting, { timeout: 10_000, interval: 100 }).toBe(false);

    // Back in the channel's group, the catch-up finds nothing of it.
    await page.getByText(notSentMark).waitFor({ timeout: 40_000 });
    await expect(composer.inputValue()).resolves.toBe(text);
    expect(await postedInGeneral(text)).toBe(0);
    await expect(page.getByText('Not confirmed: this message may have been sent already.').count()).resolves.toBe(0);
    await saveScreenshot(page, 'channel-not-sent-en-1280x800');

    await composer.press('Enter');
    await expect.poll(() => postedInGeneral(text)).toBe(1);
    await expect.poll(() => composer.inputValue()).toBe('');
    await expect(page.getByText(notSentMark).count()).resolves.toBe(0);
    await expect.poll(() => page.locator('.message-row').filter({ hasText: text }).count()).toBe(1);
    expect(await postedInGeneral(text)).toBe(1);
  }, 90_000);
});

type DropKind = 'hub abort' | 'TCP cut' | 'close record';
const dropKinds: readonly DropKind[] = ['hub abort', 'TCP cut', 'close record'];

/** Ends alice's hub connection as each kind of fault does. */
function dropAlice(kind: DropKind): void {
  if (kind === 'TCP cut') suite.proxy.cut();
  else if (kind === 'close record') expect(suite.service.hub.drop({ userId: alice }, { mode: 'close', allowReconnect: true })).toBe(1);
  else expect(suite.service.hub.drop({ userId: alice })).toBe(1);
}

/** Alice's open connections that are in the group. */
const connectionsIn = (group: string) =>
  suite.service.hub
    .connectionList({ userId: alice })
    .filter((connection) => connection.groups.includes(group))
    .map((connection) => connection.connectionId);

describe('hub drops while bob posts', () => {
  const rounds = 40;
  const general = socialFixtureIds.channels.general;

  it.each([
    ['a channel', `channel:${general}`, `/api/channels/${general}/messages`, `stores.useChannelMessageStore.getState().messages['${general}']`],
    ['a conversation', `conversation:${aliceBob}`, `/api/conversations/${aliceBob}/messages`, `stores.useConversationStore.getState().messages['${aliceBob}']`],
  ])('in %s, the page holds each of 200 messages once and in order across 40 drops of three kinds, with no scroll by the test', async (place, group, route, heldExpression) => {
    let page: Page;
    if (place === 'a channel') {
      page = await suite.signedInPage(fixtureCredentials.alice);
      await page.locator('.message-row').first().waitFor({ timeout: 20_000 });
      await openChannel(page, 'general', general);
      await untilInHubGroup(suite.service, alice, `channel:${general}`);
    } else {
      page = await openConversation('Bob', aliceBob);
    }
    await untilHubAnswers(suite.service, alice);
    const heldIds = () => fromStores<string[]>(page, `(${heldExpression} ?? []).map((message) => message.id)`);
    const before = await heldIds();
    const token = await tokenOf(suite.service, fixtureCredentials.bob);
    const posted: string[] = [];
    const post = async () => {
      const sent = await fetch(`${suite.service.origin}${route}`, {
        method: 'POST',
        headers: { Authorization: `Bearer ${token}`, 'Content-Type': 'application/json' },
        body: JSON.stringify({ content: `Soak ${posted.length + 1}` }),
      });
      expect(sent.status).toBe(200);
      posted.push(((await sent.json()) as { id: string }).id);
    };
    for (let round = 0; round < rounds; round += 1) {
      // Some while connected, some while the hub is down or rejoining.
      for (let i = 0; i < 3; i += 1) await post();
      const dropped = connectionsIn(group);
      dropAlice(dropKinds[round % dropKinds.length]!);
      for (let i = 0; i < 2; i += 1) await post();
      // Back in the place's group: the catch-up of this drop runs while the next round posts.
      await expect.poll(() => connectionsIn(group).some((id) => !dropped.includes(id)), { interval: 20 }).toBe(true);
    }
    // Every message once, in the service's order, after what was held before: one lost and one doubled do not cancel out.
    await expect.poll(heldIds, { timeout: 20_000 }).toEqual([...before, ...posted]);
    await page.waitForTimeout(500);
    expect(await heldIds()).toEqual([...before, ...posted]);
  }, 120_000);
});
