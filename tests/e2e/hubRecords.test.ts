// Records from the hub as they reach Alice's page in Chromium, sent through
// the local service's control API (POST /__test__/hub/emit): an event with
// one field of the wrong kind is ignored and the app stays on screen; hostile
// values (negative sizes, counts past any real count, a stranger in a voice
// channel, thousands of reactions, an endless name) are not shown as they came; edits
// and deletions that come out of order end as the service ended them; and a
// panel that fails while drawing shows its own error state while the rest of
// the window stays. The client runs from Vite's development server so the test
// can reach the page's own stores (to put in a record the readers would have
// refused, standing for a fault in a panel).
import { randomUUID } from 'node:crypto';

import { fixtureCredentials, fixtureIds, socialFixtureIds } from '@quorvel/local-service';
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';

import { browserSuite } from './support/browserSuite';
import { openChannel } from './support/channelTree';
import { saveScreenshot, screenshotBothSizes, stageOverflow } from './support/screenshots';
import { postMessage, untilHubAnswers } from './support/serviceCalls';

const { alice, bob } = fixtureIds.users;
const general = 'ac4d5e6f-7a8b-4c9d-9eaf-3a4b5c6d7e02';
const withBob = socialFixtureIds.conversations.aliceBob;

const suite = browserSuite({ devServer: true });
let page: Page;

function fromStores<T>(expression: string): Promise<T> {
  return page.evaluate(`import('/core/stores/index.ts').then((stores) => (${expression}))`) as Promise<T>;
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
    const badEvents: [string, string, Record<string, unknown>][] = [
      ['a message whose content is a number', 'NewMessage', messageOf('x', { content: 42 })],
      ['a message whose content is a record', 'NewMessage', messageOf('x', { content: { x: 1 } })],
      ['a message whose reply is a text', 'NewMessage', messageOf('x', { replyTo: 'y' })],
      ['a message whose reactions are a text', 'NewMessage', messageOf('x', { reactions: 'x' })],
      ['a message whose reaction counts in words', 'NewMessage', messageOf('x', { reactions: [{ ...reaction, count: 'one' }] })],
      ['an edit whose content is a number', 'MessageUpdated', messageOf('x', { id: shown, content: 42, editedAt: new Date().toISOString() })],
      ['reactions that are a text', 'MessageReactionUpdated', { channelId: general, messageId: shown, reactions: 'x' }],
      ['a deletion of a numbered message', 'MessageDeleted', { channelId: general, messageId: 5 }],
      ['typing by a numbered name', 'TypingStarted', { channelId: general, userId: bob, username: 'bob', displayName: 42 }],
      ['a presence that is a record', 'PresenceChanged', { userId: bob, status: {} }],
      ['a profile whose name is a number', 'UserProfileUpdated', { userId: bob, displayName: 42, avatarUrl: null }],
      ['a voice join with a record for a name', 'VoiceStateChanged', { action: 'joined', channelId: general, userId: bob, displayName: {} }],
    ];
    for (const [label, target, payload] of badEvents) {
      await emit(target, payload);
      await untilHandled(label);
      expect(await page.locator('.workspace-page').count(), `the app after ${label}`).toBe(1);
      expect(await page.locator('.panel-error').count(), `a panel error after ${label}`).toBe(0);
      if (target === 'NewMessage') expect(await rowOf(payload.id as string).count(), label).toBe(0);
    }
    expect(warnings).toHaveLength(badEvents.length);
    await expect(rowOf(shown).textContent()).resolves.toContain('A message to change');
    await expect(page.locator('.member-card', { hasText: 'Bob' }).first().textContent()).resolves.toContain('Bob');

    // Hostile values, on the same page: a record that cannot be true is dropped, what is shown is bounded.
    const attachment = { id: randomUUID(), fileName: 'minus.png', url: '/minus.png', contentType: 'image/png', sizeBytes: -5, isImage: false };
    const negativeSize = messageOf('a file of minus five bytes', { attachments: [attachment] });
    const endlessCount = messageOf('a reaction counted to 1e21', { reactions: [{ ...reaction, count: 1e21 }] });
    for (const message of [negativeSize, endlessCount]) await emit('NewMessage', message);
    await emit('MessageReactionUpdated', { channelId: general, messageId: shown, reactions: [{ ...reaction, count: 1e21 }] });
    await untilHandled('hostile counts');
    for (const message of [negativeSize, endlessCount]) expect(await rowOf(message.id).count(), message.content).toBe(0);
    expect(await page.locator('body').textContent()).not.toMatch(/[−-]5 B|1e\+21/);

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
  }, 60_000);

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
