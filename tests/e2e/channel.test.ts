// Reading a channel in Debian's Chromium against the local service: #archive
// holds several pages of history. Alice scrolls up through the older pages,
// jumps from a notification to an old message (centred and highlighted), goes
// back to the newest, and gets Bob's live messages: scrolled up, the view
// stays and the message counts as unread; at the bottom, the view follows and
// the message is marked read. Screenshots in English and Turkish at the
// default window size and at the 900 x 600 minimum.
import { archiveMessageId, fixtureCredentials, fixtureIds, socialFixtureIds } from '@quorvel/local-service';
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';

import { browserSuite } from './support/browserSuite';
import { openChannel } from './support/channelTree';
import { compositedLayers } from './support/compositorLayers';
import { screenshotBothSizes, stageOverflow } from './support/screenshots';
import { postMessage, tokenOf, untilInHubGroup } from './support/serviceCalls';

const archive = socialFixtureIds.channels.archive;
const total = socialFixtureIds.archiveMessageCount;
const mentioned = archiveMessageId(socialFixtureIds.archiveMentionAt);

const suite = browserSuite();
let page: Page;

async function openAsAlice(locale: string) {
  page = await suite.signedInPage(fixtureCredentials.alice, { locale });
  await page.locator('.message-row').first().waitFor({ timeout: 20_000 });
  // The hub carries the channel's events once alice is in its group.
  await untilInHubGroup(suite.service, fixtureIds.users.alice, `server:${fixtureIds.servers.lounge}`);
}

const stream = () => page.locator('.message-stream');
const rows = () => page.locator('.message-stream .message-row');
// The list mounts only the rows near the view; it tells how many messages it holds.
const held = () => stream().evaluate((element) => Number((element as HTMLElement).dataset.messageCount));
const rowOf = (id: string) => page.locator(`.message-row[data-message-id="${id}"]`);
const readMarks = () =>
  suite.service.control.requests({ method: 'PUT', path: `/api/channels/${archive}/read-state` }).map((request) => (request.body as { lastReadMessageId: string }).lastReadMessageId);
const distanceFromBottom = () => stream().evaluate((element) => element.scrollHeight - element.scrollTop - element.clientHeight);

async function openArchive() {
  await page.getByRole('button', { name: 'archive', exact: true }).click();
  await page.locator(`[data-channel-id="${archive}"] .message-row`).first().waitFor();
  await expect.poll(held).toBe(50);
}

const bobPosts = (content: string) => postMessage(suite.service, fixtureCredentials.bob, archive, content);

async function shoot(name: string) {
  await screenshotBothSizes(page, name, {
    settle: 150,
    after: async ({ width, height }) => {
      const headerOverflow = await page.evaluate(() => {
        const header = document.querySelector('.is-chat-header');
        return header ? header.scrollWidth - header.clientWidth : 0;
      });
      expect([await stageOverflow(page), headerOverflow], `${name} at ${width}x${height} overflows`).toEqual([0, 0]);
    },
  });
}

describe('reading a channel', () => {
  it('pages back through the history, jumps from a notification, and follows live messages by the bottom rule', async () => {
    await openAsAlice('en-US');
    await openArchive();
    await expect(rows().last().textContent()).resolves.toContain(`Archive note ${total}`);
    // Opened at the bottom, so the newest message is reported read.
    await expect.poll(distanceFromBottom).toBeLessThan(120);
    await expect.poll(readMarks).toContain(archiveMessageId(total));
    await shoot('channel-archive-en');

    // Older pages: each scroll to the top puts a page in front and keeps what was shown in place.
    const firstShown = archiveMessageId(total - 49);
    await stream().evaluate((element) => element.scrollTo({ top: 0 }));
    await expect.poll(held).toBe(100);
    const top = await rowOf(firstShown).evaluate((row) => row.getBoundingClientRect().top);
    const streamTop = await stream().evaluate((element) => element.getBoundingClientRect().top);
    expect(top).toBeGreaterThan(streamTop - 5); // still in view, not thrown to the far top
    for (let expected = 150; expected <= total; expected = Math.min(total, expected + 50)) {
      await stream().evaluate((element) => element.scrollTo({ top: 0 }));
      await expect.poll(held).toBe(expected);
      if (expected === total) break;
    }
    // The last page stays anchored on what was shown; above it now lies the start of the history.
    await stream().evaluate((element) => element.scrollTo({ top: 0 }));
    await expect.poll(() => rows().first().textContent()).toContain('Archive note 1:');
    expect(await rows().count()).toBeLessThan(total / 2); // the rows near the view, not the whole history
    await expect(page.getByRole('button', { name: 'Load more' }).count()).resolves.toBe(0);
    const pages = suite.service.control.requests({ method: 'GET', path: `/api/channels/${archive}/messages` });
    expect(pages.length).toBe(5);

    // A jump from the notification centre to an old message: its window, centred and highlighted.
    await page.getByRole('button', { name: 'Open notifications' }).click();
    await page.locator('.notification-entry', { hasText: '#archive' }).click();
    await expect.poll(() => page.locator('.message-row.is-highlighted').getAttribute('data-message-id')).toBe(mentioned);
    await expect.poll(held).toBe(51); // 25 before, the message, 25 after
    await page.waitForTimeout(700); // the smooth scroll settles
    const centred = await page.evaluate((id) => {
      const row = document.querySelector(`.message-row[data-message-id="${id}"]`)!.getBoundingClientRect();
      const view = document.querySelector('.message-stream')!.getBoundingClientRect();
      return Math.abs(row.top + row.height / 2 - (view.top + view.height / 2));
    }, mentioned);
    expect(centred).toBeLessThan(40);
    await expect(rowOf(mentioned).locator('.message-mention-pill').textContent()).resolves.toBe('@Alice');
    await page.getByRole('button', { name: 'Jump to newest' }).waitFor();
    await shoot('channel-jump-en');
    await expect.poll(() => page.locator('.message-row.is-highlighted').count(), { timeout: 5_000 }).toBe(0);

    // A live message while the window of old history is shown: not attached behind the gap, nothing old reported read.
    const marksBefore = readMarks().length;
    const behind = await bobPosts('Posted while alice reads old history.');
    await page.waitForTimeout(500);
    await expect(rowOf(behind).count()).resolves.toBe(0);
    await stream().evaluate((element) => element.scrollTo({ top: element.scrollHeight }));
    await page.waitForTimeout(300);
    expect(readMarks().slice(marksBefore)).toEqual([]);

    // Back to the newest; then scrolled up a little, Bob's next message leaves the view where it is and counts as unread.
    await page.getByRole('button', { name: 'Jump to newest' }).click();
    await rowOf(behind).waitFor();
    await expect.poll(readMarks).toContain(behind);
    await stream().evaluate((element) => element.scrollTo({ top: element.scrollHeight - element.clientHeight - 400 }));
    await page.waitForTimeout(200);
    const scrolledTo = await stream().evaluate((element) => element.scrollTop);
    const unseen = await bobPosts('Bob writes while alice is scrolled up.');
    await rowOf(unseen).waitFor({ state: 'attached' });
    await page.waitForTimeout(400);
    await expect(stream().evaluate((element) => element.scrollTop)).resolves.toBe(scrolledTo);
    await expect(rowOf(unseen).getAttribute('class')).resolves.toContain('is-unread-recent');
    expect(readMarks()).not.toContain(unseen);
    const state = await fetch(`${suite.service.origin}/api/servers/${fixtureIds.servers.lounge}/read-states`, {
      headers: { Authorization: `Bearer ${await page.evaluate(() => localStorage.getItem('accessToken'))}` },
    });
    const archiveState = ((await state.json()) as Array<{ channelId: string; unreadCount: number }>).find((entry) => entry.channelId === archive);
    expect(archiveState?.unreadCount).toBe(1);
    await shoot('channel-unread-en');

    // At the bottom: it is read, and the next one is followed into view and read too.
    await stream().evaluate((element) => element.scrollTo({ top: element.scrollHeight }));
    await expect.poll(readMarks).toContain(unseen);
    const followed = await bobPosts('And one more at the bottom.');
    await rowOf(followed).waitFor();
    await expect.poll(distanceFromBottom).toBeLessThan(120);
    await expect.poll(readMarks).toContain(followed);
  });

  it('reads in Turkish', async () => {
    await openAsAlice('tr-TR');
    await page.getByRole('button', { name: 'archive', exact: true }).click();
    await expect.poll(held).toBe(50);
    await page.getByPlaceholder('Mesajlarda ara').waitFor();
    await shoot('channel-archive-tr');
    await page.getByRole('button', { name: 'Bildirimleri aç' }).click();
    await page.locator('.notification-entry', { hasText: '#archive' }).click();
    await expect.poll(() => page.locator('.message-row.is-highlighted').getAttribute('data-message-id')).toBe(mentioned);
    await page.getByRole('button', { name: 'En yeniye git' }).waitFor();
    await page.waitForTimeout(700);
    await shoot('channel-jump-tr');
  });

  it('keeps the view at the bottom through 100 messages posted at 10 a second, without any scroll by the test', async () => {
    await openAsAlice('en-US');
    const general = socialFixtureIds.channels.general;
    await openChannel(page, 'general', general);
    await untilInHubGroup(suite.service, fixtureIds.users.alice, `channel:${general}`);
    await expect.poll(distanceFromBottom).toBeLessThan(120);
    // A busy machine: the page's main thread runs twelve times slower, so renders and frames come late.
    const cdp = await page.context().newCDPSession(page);
    await cdp.send('Emulation.setCPUThrottlingRate', { rate: 12 });
    const before = await held();
    // Every message that shows as unread meanwhile: none should, the view being at the bottom all along.
    await page.evaluate(() => {
      const shown = new Set<string>();
      (window as unknown as { __shownUnread: Set<string> }).__shownUnread = shown;
      new MutationObserver(() => {
        for (const row of document.querySelectorAll<HTMLElement>('.message-stream .message-row.is-unread-recent')) shown.add(row.dataset.messageId ?? '');
      }).observe(document.querySelector('.message-stream')!, { subtree: true, childList: true, attributes: true, attributeFilter: ['class'] });
    });
    // Bob and Carol in turns: each row starts a group of its own, with its header.
    const tokens = await Promise.all([tokenOf(suite.service, fixtureCredentials.bob), tokenOf(suite.service, fixtureCredentials.carol)]);
    const posted: string[] = [];
    const start = Date.now();
    for (let n = 1; n <= 100; n += 1) {
      // One every 100 ms from the start, however long each post takes.
      const wait = start + n * 100 - Date.now();
      if (wait > 0) await new Promise((resolve) => setTimeout(resolve, wait));
      const sent = await fetch(`${suite.service.origin}/api/channels/${general}/messages`, {
        method: 'POST',
        headers: { Authorization: `Bearer ${tokens[n % 2]}`, 'Content-Type': 'application/json' },
        body: JSON.stringify({ content: `Burst ${n} of 100: ${'a line long enough to wrap in the view, '.repeat(12)}` }),
      });
      expect(sent.status).toBe(200);
      posted.push(((await sent.json()) as { id: string }).id);
    }
    // The slowed page may still be rendering what came last.
    await expect.poll(held, { timeout: 30_000 }).toBe(before + 100);
    // The newest row lies wholly inside the view, and the view is at its end.
    const newestInView = () =>
      page.evaluate((id) => {
        const row = document.querySelector(`.message-row[data-message-id="${id}"]`)?.getBoundingClientRect();
        const view = document.querySelector('.message-stream')!.getBoundingClientRect();
        return !!row && row.top >= view.top - 1 && row.bottom <= view.bottom + 1;
      }, posted.at(-1)!);
    await expect.poll(newestInView, { timeout: 30_000 }).toBe(true);
    await page.waitForTimeout(500);
    expect(await newestInView()).toBe(true);
    expect(await distanceFromBottom()).toBeLessThan(120);
    // The rows that went far above were let go on the way: only those near the view stay mounted.
    expect(await page.locator('.message-stream .message-row').count()).toBeLessThan(60);
    // The list scrolls on a layer of its own, and nothing around it in the window needs one for lying
    // over it: the channel panel and the profile card had theirs worked out again in every frame.
    const layers = await compositedLayers(cdp, '.message-stream');
    expect(layers.filter((layer) => layer.inside && layer.reasons.includes('OverflowScrolling'))).toHaveLength(1);
    expect(layers.filter((layer) => layer.reasons.includes('Overlap') && !layer.inside)).toEqual([]);

    // Read at the bottom all along: the service is told of the newest at most once a second, never of one
    // message twice, and counts nothing unread.
    const marksOf = (channelId: string) =>
      suite.service.control.requests({ method: 'PUT', path: `/api/channels/${channelId}/read-state` }).map((request) => (request.body as { lastReadMessageId: string }).lastReadMessageId);
    await expect.poll(() => marksOf(general).at(-1), { timeout: 30_000 }).toBe(posted.at(-1));
    const marks = marksOf(general).filter((id) => posted.includes(id));
    expect(new Set(marks).size).toBe(marks.length);
    // At most one a second, and one more as the burst began.
    expect(marks.length).toBeLessThanOrEqual(Math.ceil((Date.now() - start) / 1000) + 1);
    const unreadOf = async (channelId: string) => {
      const states = await fetch(`${suite.service.origin}/api/servers/${fixtureIds.servers.lounge}/read-states`, {
        headers: { Authorization: `Bearer ${await page.evaluate(() => localStorage.getItem('accessToken'))}` },
      });
      return ((await states.json()) as Array<{ channelId: string; unreadCount: number }>).find((entry) => entry.channelId === channelId)?.unreadCount;
    };
    expect(await unreadOf(general)).toBe(0);
    const shownUnread = await page.evaluate(() => [...(window as unknown as { __shownUnread: Set<string> }).__shownUnread]);
    expect(shownUnread.filter((id) => posted.includes(id))).toEqual([]);

    // Messages read at the bottom just before Alice leaves the channel are marked as she goes.
    await cdp.send('Emulation.setCPUThrottlingRate', { rate: 1 });
    const lastSeen: string[] = [];
    for (let n = 1; n <= 3; n += 1) lastSeen.push(await postMessage(suite.service, fixtureCredentials.bob, general, `Seen ${n} just before leaving.`));
    await rowOf(lastSeen.at(-1)!).waitFor();
    await openChannel(page, 'archive', archive);
    await expect.poll(() => marksOf(general).at(-1)).toBe(lastSeen.at(-1));
    expect(await unreadOf(general)).toBe(0);
  });
});
