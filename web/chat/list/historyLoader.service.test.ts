// @vitest-environment node
// Paging and jumping through #archive against the local service.
import { archiveMessageId, fixtureCredentials, socialFixtureIds } from '@quorvel/local-service';
import { afterAll, beforeEach, describe, expect, it } from 'vitest';
import { startClientHarness } from '../../core/test/localService';

const harness = await startClientHarness();
const { authApi } = await import('../../core/api');
const { useAuthStore } = await import('../../core/session');
const { useChannelMessageStore } = await import('../../core/stores');
const { loadChannelHistory, loadOlderHistory } = await import('./historyLoader');

const archive = socialFixtureIds.channels.archive;
const total = socialFixtureIds.archiveMessageCount;
const store = useChannelMessageStore;
const held = () => store.getState().messages[archive] ?? [];
const ids = (from: number, to: number) => Array.from({ length: to - from + 1 }, (_, index) => archiveMessageId(from + index));

afterAll(() => harness.stop());

beforeEach(async () => {
  harness.reset();
  store.getState().reset();
  const answer = await authApi.login(fixtureCredentials.alice);
  useAuthStore.getState().setAuth(answer.user, answer.accessToken, answer.refreshToken);
});

describe('channel history against the local service', () => {
  it('loads the newest page, then older pages in front until the start, and then asks no more', async () => {
    await expect(loadChannelHistory(archive)).resolves.toBe('normal');
    expect(held().map((message) => message.id)).toEqual(ids(total - 49, total));
    expect(store.getState().hasMore[archive]).toBe(true);

    let pages = 1;
    while (await loadOlderHistory(archive)) pages += 1;
    expect(pages).toBe(Math.ceil(total / 50));
    expect(held().map((message) => message.id)).toEqual(ids(1, total));
    expect(store.getState()).toMatchObject({ hasMore: { [archive]: false }, loading: { [archive]: false } });
    expect(harness.requests('GET', `/api/channels/${archive}/messages`)).toHaveLength(pages);
  });

  it('sends one request for overlapping calls', async () => {
    await loadChannelHistory(archive);
    const sent = await Promise.all([loadOlderHistory(archive), loadOlderHistory(archive), loadOlderHistory(archive)]);
    expect(sent).toEqual([true, false, false]);
    expect(held()).toHaveLength(100);
  });

  it('jumps to an old message: its window of 25 before and after, highlighted, with older history behind it', async () => {
    const target = archiveMessageId(socialFixtureIds.archiveMentionAt);
    store.getState().queueJumpTarget({ channelId: archive, messageId: target, source: 'notification' });
    await expect(loadChannelHistory(archive)).resolves.toBe('jump');
    const at = socialFixtureIds.archiveMentionAt;
    expect(held().map((message) => message.id)).toEqual(ids(at - 25, at + 25));
    expect(store.getState()).toMatchObject({
      highlightedMessageId: target,
      pendingJumpTarget: null,
      hasMore: { [archive]: true },
      oldestId: { [archive]: archiveMessageId(at - 25) },
      viewingOlder: { [archive]: true },
    });
    // Older pages still go in front of the window.
    await loadOlderHistory(archive);
    expect(held()[0]!.id).toBe(archiveMessageId(1));
  });

  it('falls back to the newest page when the window cannot be loaded', async () => {
    harness.service.control.failNext({ method: 'GET', path: `/api/channels/${archive}/messages/${archiveMessageId(3)}/context`, status: 500 });
    store.getState().queueJumpTarget({ channelId: archive, messageId: archiveMessageId(3), source: 'reply' });
    await expect(loadChannelHistory(archive)).resolves.toBe('normal');
    expect(held().at(-1)!.id).toBe(archiveMessageId(total));
    expect(store.getState()).toMatchObject({ highlightedMessageId: null, jumpLoading: false });
    expect(store.getState().viewingOlder[archive] ?? false).toBe(false);
  });
});
