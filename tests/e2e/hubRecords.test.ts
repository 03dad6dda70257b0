// Records from the hub as they reach Alice's page in Chromium, sent through
// the local service's control API (POST /__test__/hub/emit): an event with a
// field it cannot do without is ignored and the app stays on screen, one with
// a field that can be mended is applied without it; hostile values (negative
// sizes, counts past any real count, a stranger in a voice channel, thousands
// of reactions, an endless name) are not shown as they came; an event acts only
// in the place it names, and counts follow only channels Alice has; edits and
// deletions that come out of order end as the service ended them; a server
// whose category cannot be read still lists its channels; and a panel that
// fails while drawing shows its own error state while the rest of the window
// stays. The client is the "e2e" build, so the test can reach the page's own
// stores (to put in a record the readers would have
// refused, standing for a fault in a panel).
import { randomUUID } from 'node:crypto';

import { fixtureCredentials, fixtureIds, socialFixtureIds } from '@quorvel/local-service';
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';

import { browserSuite } from './support/browserSuite';
import { channelRow, openChannel, treeOrder } from './support/channelTree';
import { saveScreenshot, screenshotBothSizes, stageOverflow } from './support/screenshots';
import { callAs, postMessage, untilHubAnswers } from './support/serviceCalls';

const { alice, bob } = fixtureIds.users;
const general = 'ac4d5e6f-7a8b-4c9d-9eaf-3a4b5c6d7e02';
const random = 'ac4d5e6f-7a8b-4c9d-9eaf-3a4b5c6d7e03';
const withBob = socialFixtureIds.conversations.aliceBob;

// A server of Alice's with a category the client cannot read, and one she is not in.
const mended = {
  server: '3e9d0000-0000-4000-8000-000000000001',
  badCategory: '3e9d0000-0000-4000-8000-000000000002',
  goodCategory: '3e9d0000-0000-4000-8000-000000000003',
  inBadCategory: '3e9d0000-0000-4000-8000-000000000004',
};
const closedChannel = '3e9d0000-0000-4000-8000-000000000011';
const mendedChannels = ['hall', 'notes', 'in-bad-category', 'second-in-bad', 'good-one', 'good-two', 'good-three', 'stage', 'corner'];

const suite = browserSuite({
  mode: 'e2e',
  seed: (service) =>
    service.control.seed({
      servers: [
        {
          id: mended.server,
          name: 'Mended Hall',
          ownerId: alice,
          members: [{ userId: alice }, { userId: bob }],
          roles: [{ id: '3e9d0000-0000-4000-8000-000000000005', name: '@everyone', position: 0, colorHex: null, isSystemDefault: true, permissions: ['ViewChannel', 'SendMessages', 'ReadMessageHistory'] }],
          channels: [
            { id: '3e9d0000-0000-4000-8000-000000000006', name: 'hall', type: 'text', position: 0 },
            { id: '3e9d0000-0000-4000-8000-000000000007', name: 'notes', type: 'text', position: 3 },
            { id: '3e9d0000-0000-4000-8000-000000000008', name: 'stage', type: 'voice', position: 4 },
            { id: '3e9d0000-0000-4000-8000-000000000009', name: 'corner', type: 'text', position: 5 },
          ],
          categories: [
            // Neither a name nor a position the client can read.
            {
              id: mended.badCategory,
              name: null as unknown as string,
              position: 'NaN' as unknown as number,
              channels: [
                { id: mended.inBadCategory, name: 'in-bad-category', type: 'text', position: 0 },
                { id: '3e9d0000-0000-4000-8000-00000000000a', name: 'second-in-bad', type: 'text', position: 1 },
              ],
            },
            {
              id: mended.goodCategory,
              name: 'Good',
              position: 2,
              channels: ['good-one', 'good-two', 'good-three'].map((name, index) => ({ id: `3e9d0000-0000-4000-8000-00000000001${index + 2}`, name, type: 'text' as const, position: index })),
            },
          ],
        },
        {
          name: 'Closed Hall',
          ownerId: bob,
          members: [{ userId: bob }],
          channels: [{ id: closedChannel, name: 'closed', type: 'text', position: 0 }],
        },
      ],
    }),
});
let page: Page;

function fromStores<T>(expression: string): Promise<T> {
  return page.evaluate(`window.__quorvelProbe().then(({ stores }) => (${expression}))`) as Promise<T>;
}

/** A server event to Alice's connections, as the service would send it. */
async function emit(target: string, payload: unknown): Promise<void> {
  const answer = await fetch(`${suite.service.origin}/__test__/hub/emit`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ target, payload, userId: alice }),
  });
  expect(answer.status).toBe(200);
  expect(((await answer.json()) as { delivered: number }).delivered).toBeGreaterThan(0);
}

const minutesAfter = (start: number, minutes: number) => new Date(start + minutes * 60_000).toISOString();

function messageOf(content: string, overrides: Record<string, unknown> = {}) {
  return {
    id: randomUUID(),
    channelId: general as string | undefined,
    authorId: bob,
    authorUsername: 'bob',
    authorDisplayName: 'Bob',
    authorAvatarUrl: null,
    content,
    createdAt: new Date().toISOString(),
    editedAt: null,
    isDeleted: false,
    pinnedAt: null,
    replyTo: null,
    linkPreview: null,
    attachments: [],
    reactions: [],
    ...overrides,
  };
}

/** Where messages are shown: the open channel, or the open conversation with Bob. */
interface Place {
  name: string;
  open: () => Promise<void>;
  message: (content: string, overrides?: Record<string, unknown>) => Record<string, unknown> & { id: string };
  created: string;
  updated: string;
  deleted: (messageId: string) => [string, Record<string, unknown>];
  row: (id: string) => ReturnType<Page['locator']>;
}

const channelPlace: Place = {
  name: 'channel',
  open: () => openGeneralAsAlice(),
  message: messageOf,
  created: 'NewMessage',
  updated: 'MessageUpdated',
  deleted: (messageId) => ['MessageDeleted', { channelId: general, messageId }],
  row: (id) => page.locator(`.message-row[data-message-id="${id}"]`),
};

const conversationPlace: Place = {
  name: 'conversation',
  open: async () => {
    page = await suite.signedInPage(fixtureCredentials.alice);
    await page.locator('.workspace-bottom-rail button.is-home').click();
    await page.locator('.conversation-inbox-item').filter({ hasText: 'Bob' }).first().click();
    await page.locator('.friend-message-row').first().waitFor({ timeout: 15_000 });
    await expect.poll(() => fromStores<string>('stores.useRealtimeStore.getState().status'), { timeout: 15_000 }).toBe('connected');
    await untilHubAnswers(suite.service, alice);
  },
  message: (content, overrides = {}) => ({ ...messageOf(content, { channelId: undefined, attachments: undefined }), conversationId: withBob, ...overrides }),
  created: 'ConversationMessageCreated',
  updated: 'ConversationMessageUpdated',
  deleted: (messageId) => ['ConversationMessageDeleted', { conversationId: withBob, messageId }],
  row: (id) => page.locator(`.friend-message-row[data-message-id="${id}"]`),
};

const rowOf = (id: string) => channelPlace.row(id);

/** A good message after the events sent before it: once its row shows, those were handled (the hub keeps their order). */
async function untilHandled(label: string, place: Place = channelPlace): Promise<void> {
  const marker = place.message(`marker ${label}`);
  await emit(place.created, marker);
  await place.row(marker.id).waitFor({ timeout: 15_000 });
}

async function openGeneralAsAlice(locale = 'en-US') {
  page = await suite.signedInPage(fixtureCredentials.alice, { locale });
  await page.locator('.workspace-page').waitFor({ timeout: 30_000 });
  await openChannel(page, 'general', general);
  await expect.poll(() => fromStores<string>('stores.useRealtimeStore.getState().status'), { timeout: 15_000 }).toBe('connected');
  await untilHubAnswers(suite.service, alice);
}

describe('records from the hub', () => {
  it('an event with one field of the wrong kind is ignored, the app stays on screen after each, and hostile values are not shown as they came', async () => {
    await openGeneralAsAlice();
    const shown = await postMessage(suite.service, fixtureCredentials.bob, general, 'A message to change');
    await rowOf(shown).waitFor({ timeout: 15_000 });
    const warnings: string[] = [];
    page.on('console', (entry) => {
      if (entry.type() === 'warning' && entry.text().includes('[signalr] ignored')) warnings.push(entry.text());
    });

    const reaction = { key: '🔥', kind: 'unicode', unicodeEmoji: '🔥', customEmoji: null, count: 1, reactedByCurrentUser: false };
    // Fields an event cannot be applied without: it is ignored whole, with a warning.
    const unreadable: [string, string, Record<string, unknown>][] = [
      ['a message whose content is a number', 'NewMessage', messageOf('x', { content: 42 })],
      ['a message whose content is a record', 'NewMessage', messageOf('x', { content: { x: 1 } })],
      ['an edit whose content is a number', 'MessageUpdated', messageOf('x', { id: shown, content: 42, editedAt: new Date().toISOString() })],
      ['reactions that are a text', 'MessageReactionUpdated', { channelId: general, messageId: shown, reactions: 'x' }],
      ['a deletion of a numbered message', 'MessageDeleted', { channelId: general, messageId: 5 }],
      ['a presence that is a record', 'PresenceChanged', { userId: bob, status: {} }],
    ];
    // Fields that can be mended: the event is applied without them.
    const mendable: [string, string, Record<string, unknown>][] = [
      ['a message whose reply is a text', 'NewMessage', messageOf('a reply that is a text', { replyTo: 'y' })],
      ['a message whose reactions are a text', 'NewMessage', messageOf('reactions that are a text', { reactions: 'x' })],
      ['a message whose reaction counts in words', 'NewMessage', messageOf('a reaction counted in words', { reactions: [{ ...reaction, count: 'one' }] })],
      ['typing by a numbered name', 'TypingStarted', { channelId: general, userId: bob, username: 'bob', displayName: 42 }],
      ['a profile whose name is a number', 'UserProfileUpdated', { userId: bob, displayName: 42, avatarUrl: null }],
    ];
    for (const [label, target, payload] of [...unreadable, ...mendable]) {
      await emit(target, payload);
      await untilHandled(label);
      expect(await page.locator('.workspace-page').count(), `the app after ${label}`).toBe(1);
      expect(await page.locator('.panel-error').count(), `a panel error after ${label}`).toBe(0);
      const kept = mendable.some(([mendedLabel]) => mendedLabel === label);
      if (target === 'NewMessage') expect(await rowOf(payload.id as string).count(), label).toBe(kept ? 1 : 0);
    }
    expect(warnings).toHaveLength(unreadable.length);
    // Rows' times are left out: a seeded message may be from 06:42.
    const textBesideTimes = () =>
      page.evaluate(() => {
        const copy = document.body.cloneNode(true) as HTMLElement;
        for (const time of copy.querySelectorAll('.message-time, .message-time-compact')) time.remove();
        return copy.textContent;
      });
    await expect(textBesideTimes()).resolves.not.toMatch(/\b42\b/);
    await expect(rowOf(shown).textContent()).resolves.toContain('A message to change');
    await expect(page.locator('.member-card', { hasText: 'Bob' }).first().textContent()).resolves.toContain('Bob');

    // Hostile values, on the same page: a reaction or a size that cannot be true is left out, the message
    // is shown without it; a reaction list that cannot be read leaves the reactions shown; what is shown is bounded.
    const sizes: unknown[] = ['5', -5, 1.5, 1e21, 2 ** 53 + 1];
    const counts: unknown[] = [2.5, '3', -1, 1e21];
    const sized = sizes.map((sizeBytes, index) =>
      messageOf(`a file of a size that cannot be true, ${'i'.repeat(index + 1)}`, { attachments: [{ id: randomUUID(), fileName: `file-${index}.bin`, url: `/file-${index}.bin`, contentType: 'application/octet-stream', sizeBytes, isImage: false }] }),
    );
    const counted = counts.map((count, index) =>
      messageOf(`a reaction counted as no count can be, ${'i'.repeat(index + 1)}`, { reactions: [{ ...reaction, key: '👍', unicodeEmoji: '👍', count }, reaction] }),
    );
    for (const message of [...sized, ...counted]) await emit('NewMessage', message);
    await emit('MessageReactionUpdated', { channelId: general, messageId: shown, reactions: [{ ...reaction, count: 1e21 }] });
    await untilHandled('hostile counts');
    for (const [index, message] of sized.entries()) {
      await expect(rowOf(message.id).locator('.message-attachment-copy').textContent(), message.content).resolves.toBe(`file-${index}.bin`);
    }
    for (const message of counted) {
      await expect(rowOf(message.id).locator('.message-reaction-pill').count(), message.content).resolves.toBe(1);
      await expect(rowOf(message.id).locator('.message-reaction-pill').textContent()).resolves.toContain('🔥');
    }
    expect(await rowOf(shown).locator('.message-reaction-pill').count()).toBe(0);
    expect(await page.locator('body').textContent()).not.toMatch(/[−-]5 B|1e\+21|2\.5|1\.5|9007199254740993/);
    await rowOf(sized[0]!.id).scrollIntoViewIfNeeded();
    await saveScreenshot(page, 'mended-records-en-1280x800');

    // Someone who is not a member of the server does not join its Lobby.
    const lobby = socialFixtureIds.channels.lobby;
    await emit('VoiceStateChanged', { action: 'joined', channelId: lobby, userId: randomUUID(), displayName: 'Stranger Outsider', avatarUrl: null });
    await untilHandled('stranger in the lobby');
    await expect(page.locator('aside.channel-panel').textContent()).resolves.toContain('Bob');
    await expect(page.locator('aside.channel-panel').textContent()).resolves.not.toContain('Stranger Outsider');
    await expect(fromStores<string[]>(`(stores.useVoiceStore.getState().channelParticipants['${lobby}'] ?? []).map((p) => p.displayName)`)).resolves.not.toContain(
      'Stranger Outsider',
    );

    // 3,000 reactions draw a bounded row of pills and a "+N" for the rest.
    const crowd = Array.from({ length: 3_000 }, (_, index) => ({ ...reaction, key: `crowd-${index}`, unicodeEmoji: '🔥', count: 1 }));
    await emit('MessageReactionUpdated', { channelId: general, messageId: shown, reactions: crowd });
    const rest = rowOf(shown).locator('.message-reaction-rest');
    await rest.waitFor({ timeout: 15_000 });
    const pills = await rowOf(shown).locator('.message-reaction-pill').count();
    expect(pills).toBeGreaterThan(0);
    expect(pills).toBeLessThanOrEqual(20);
    await expect(rest.textContent()).resolves.toBe(`+${3_000 - pills}`);
    await rowOf(shown).scrollIntoViewIfNeeded();
    await saveScreenshot(page, 'reactions-rest-en-1280x800');

    // A typing name of 100,000 characters is cut with an ellipsis.
    await emit('TypingStarted', { channelId: general, userId: bob, username: 'bob', displayName: 'N'.repeat(100_000) });
    const typing = page.locator('.typing-indicator .typing-text');
    await typing.waitFor({ timeout: 15_000 });
    const typingText = (await typing.textContent()) ?? '';
    expect(typingText.length).toBeLessThan(400);
    expect(typingText).toContain('N…');
  }, 120_000);

  it('an event acts only in the place it names, and counts follow only channels Alice has, as whole numbers', async () => {
    await openGeneralAsAlice();
    const first = await postMessage(suite.service, fixtureCredentials.bob, general, 'the first of two');
    const second = await postMessage(suite.service, fixtureCredentials.bob, general, 'the second of two');
    await postMessage(suite.service, fixtureCredentials.bob, random, 'something in random');
    await rowOf(second).waitFor({ timeout: 15_000 });

    // An edit and a deletion that name #random, for messages of #general.
    const firstRecord = (await fromStores<Record<string, unknown>[]>(`stores.useChannelMessageStore.getState().messages['${general}']`)).find((message) => message.id === first)!;
    await emit('MessageUpdated', { ...firstRecord, channelId: random, content: 'the text of another place', editedAt: new Date(Date.now() + 5_000).toISOString() });
    await emit('MessageDeleted', { channelId: random, messageId: second });
    await untilHandled('events of another place');
    await openChannel(page, 'random', random);
    await openChannel(page, 'general', general);
    await rowOf(second).waitFor({ timeout: 15_000 });
    await expect(rowOf(first).textContent()).resolves.toContain('the first of two');
    expect(await rowOf(first).locator('.message-edited').count()).toBe(0);
    await expect(page.locator(`[data-channel-id="${general}"]`).textContent()).resolves.not.toContain('the text of another place');

    // Counts: the launcher at 9, #random with 2 mentions.
    const launcher = page.locator('.notification-launcher-toggle-count');
    const homeBadge = page.locator('.server-dock-badge');
    const randomMentions = channelRow(page, 'random').locator('.channel-item-badge.is-mention');
    await emit('NotificationCountsUpdated', { unreadCount: 9, channelTagCounts: { [random]: 2 } });
    await expect.poll(() => launcher.textContent()).toBe('9');
    await expect.poll(() => randomMentions.textContent()).toContain('2');
    await untilHandled('counts to start from');
    const badgeBefore = await homeBadge.textContent();

    // A message for a channel of a server Alice is not in, and for a channel that exists nowhere.
    const strangers = [messageOf('in a closed server', { channelId: closedChannel }), messageOf('in no channel at all', { channelId: randomUUID() })];
    for (const message of strangers) await emit('NewMessage', message);
    // Counts that are no whole numbers, or no numbers at all.
    const mentions = { [random]: 2 };
    for (const counts of [{ unreadCount: 2.5, channelTagCounts: { [random]: 1.5 } }, { unreadCount: '7', channelTagCounts: mentions }, { unreadCount: -5, channelTagCounts: mentions }, { unreadCount: null, channelTagCounts: 'x' }]) {
      await emit('NotificationCountsUpdated', counts);
    }
    await untilHandled('strangers and broken counts');
    await expect(homeBadge.textContent()).resolves.toBe(badgeBefore);
    await expect(launcher.textContent()).resolves.toBe('9');
    await expect(randomMentions.textContent()).resolves.toContain('2');
    for (const message of strangers) expect(await page.locator(`[data-message-id="${message.id}"]`).count(), message.content).toBe(0);
    expect(await page.locator('body').textContent()).not.toMatch(/\d\.5/);

    // A message in one of her own servers that she has not opened yet still counts.
    await emit('NewMessage', messageOf('in a server not opened yet', { channelId: socialFixtureIds.channels.homework }));
    await expect.poll(() => homeBadge.textContent()).toBe(String(Number(badgeBefore ?? 0) + 1));
  }, 120_000);

  it('a server whose category cannot be read lists every channel: those of that category at the top level', async () => {
    page = await suite.signedInPage(fixtureCredentials.alice);
    await page.locator('nav.server-dock').getByRole('button', { name: 'Mended Hall' }).click();
    await channelRow(page, 'hall').waitFor({ timeout: 20_000 });
    const listed = await callAs(suite.service, fixtureCredentials.alice, 'GET', `/api/servers/${mended.server}/channels`);
    expect(((await listed.json()) as unknown[]).length).toBe(mendedChannels.length);
    await expect.poll(() => treeOrder(page).then((names) => names.filter((name) => !name.startsWith('[')).sort())).toEqual([...mendedChannels].sort());
    await expect(treeOrder(page)).resolves.toContain('[Good]');
    // The channel opens like any other (it has no messages yet: its empty card shows).
    await channelRow(page, 'in-bad-category').locator('.channel-item').click();
    await page.locator('.workspace-center').getByRole('heading', { name: 'in-bad-category', exact: true }).waitFor();
    await page.locator('.message-empty').waitFor();
    await screenshotBothSizes(page, 'mended-category-en');

    // The same server in Turkish, for the screenshots.
    const turkish = await suite.signedInPage(fixtureCredentials.alice, { locale: 'tr-TR' });
    await turkish.locator('nav.server-dock').getByRole('button', { name: 'Mended Hall' }).click();
    await expect.poll(() => treeOrder(turkish).then((names) => names.filter((name) => !name.startsWith('[')).sort())).toEqual([...mendedChannels].sort());
    await screenshotBothSizes(turkish, 'mended-category-tr');
  }, 120_000);

  it.each([channelPlace, conversationPlace])('edits and deletions out of order in a $name: the newest edit wins, a deleted message stays away, an early edit waits for its message', async (place) => {
    await place.open();
    const start = Date.now();
    const original = place.message('first words', { createdAt: minutesAfter(start, 0) });
    await emit(place.created, original);
    await place.row(original.id).waitFor({ timeout: 15_000 });

    await emit(place.updated, { ...original, content: 'edit at +20', editedAt: minutesAfter(start, 20) });
    await emit(place.updated, { ...original, content: 'edit at +10', editedAt: minutesAfter(start, 10) });
    await untilHandled('edits', place);
    await expect(place.row(original.id).textContent()).resolves.toContain('edit at +20');

    const deleted = place.message('deleted words');
    await emit(place.created, deleted);
    await place.row(deleted.id).waitFor();
    await emit(...place.deleted(deleted.id));
    await emit(place.created, deleted);
    await untilHandled('deletion', place);
    expect(await place.row(deleted.id).count()).toBe(0);

    const early = place.message('words before the edit', { createdAt: minutesAfter(start, 1) });
    await emit(place.updated, { ...early, content: 'the early edit', editedAt: minutesAfter(start, 2) });
    await emit(place.created, early);
    await place.row(early.id).waitFor();
    await expect(place.row(early.id).textContent()).resolves.toContain('the early edit');
  });

  it.each([
    ['en', 'en-US'],
    ['tr', 'tr-TR'],
  ])('a panel that fails while drawing shows its own error state and reloads (%s)', async (name, locale) => {
    await openGeneralAsAlice(locale);
    const errors: string[] = [];
    page.on('pageerror', (error) => errors.push(error.message));
    // Straight into the store, past the readers: a record the chat cannot draw.
    const broken = messageOf('x', { content: 42 });
    await fromStores(`stores.useChannelMessageStore.getState().appendMessage(${JSON.stringify(broken)})`);

    const panelError = page.locator('.panel-error[data-panel="chat"]');
    await panelError.waitFor({ timeout: 15_000 });
    await expect(panelError.locator('.panel-error-title').textContent()).resolves.toBe(name === 'en' ? 'This panel could not be shown' : 'Bu bölüm gösterilemedi');
    // The rest of the window stays: the sidebar, the members and the dock.
    for (const selector of ['aside.channel-panel', 'aside.members-panel', '.workspace-bottom-rail']) {
      expect(await page.locator(selector).count(), selector).toBe(1);
    }
    await screenshotBothSizes(page, `panel-error-${name}`, {
      after: async ({ width, height }) => {
        expect(await stageOverflow(page), `the page scrolls at ${width}x${height}`).toBe(0);
        const box = await panelError.locator('.panel-error-card').boundingBox();
        expect(box && box.x >= 0 && box.x + box.width <= width && box.y + box.height <= height, `the card at ${width}x${height}`).toBe(true);
      },
    });

    await fromStores(`stores.useChannelMessageStore.getState().deleteMessage('${general}', '${broken.id}')`);
    await panelError.getByRole('button', { name: name === 'en' ? 'Reload panel' : 'Bölümü yeniden yükle' }).click();
    await page.locator(`[data-channel-id="${general}"] .message-row`).first().waitFor();
    expect(await page.locator('.panel-error').count()).toBe(0);
    expect(errors).toEqual([]);
  });
});
