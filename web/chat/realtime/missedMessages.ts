// After a reconnect the hub delivers only what is sent from then on; what the
// open channel and conversation were sent in between is fetched here, newer
// than the last message held, and merged in order.
import { conversationApi, messageApi } from '../../core/api';
import type { Message, MessagePage } from '../../core/records';
import { currentSessionGeneration } from '../../core/session';
import { useChannelMessageStore, useConversationStore } from '../../core/stores';
import { countAsUnread } from './hubHandlers';

export const missedPageLimit = 100;
/** Beyond this many pages the gap is closed by showing the newest page instead. */
export const maxMissedPages = 10;

interface Place {
  held: () => Message[] | undefined;
  page: (before: string | undefined) => Promise<MessagePage>;
  /** The list as it should be now; the paging state stays. */
  write: (messages: Message[]) => void;
  /** The newest page replaces everything (the gap was too long to fill). */
  replace: (page: MessagePage) => void;
  onMissed: (message: Message) => void;
}

const isNewer = (message: Message, last: Message) => message.createdAt > last.createdAt;

/** Held messages first where times are equal, so nothing already shown moves. */
function mergeInOrder(held: Message[], missed: Message[]): Message[] {
  const known = new Set(held.map((message) => message.id));
  const added = missed.filter((message) => !known.has(message.id));
  if (added.length === 0) return held;
  const all = [...held.map((message, index) => ({ message, index })), ...added.map((message, index) => ({ message, index: held.length + index }))];
  all.sort((a, b) => (a.message.createdAt === b.message.createdAt ? a.index - b.index : a.message.createdAt < b.message.createdAt ? -1 : 1));
  return all.map((entry) => entry.message);
}

async function catchUp(place: Place): Promise<void> {
  const held = place.held();
  const last = held?.[held.length - 1];
  if (!last) return; // nothing shown yet: opening the place loads it
  const session = currentSessionGeneration();
  const missed: Message[] = [];
  let newest: MessagePage | null = null;
  let before: string | undefined;
  let reached = false;
  for (let pages = 0; pages < maxMissedPages; pages += 1) {
    const page = await place.page(before);
    newest ??= page;
    missed.unshift(...page.messages.filter((message) => isNewer(message, last) || message.id === last.id));
    const oldest = page.messages[0];
    if (!oldest || !isNewer(oldest, last) || !page.hasMore || !page.oldestId) {
      reached = true;
      break;
    }
    before = page.oldestId;
  }
  if (session !== currentSessionGeneration()) return;
  if (!reached && newest) {
    place.replace(newest);
    return;
  }
  const now = place.held();
  if (!now) return;
  const known = new Set(now.map((message) => message.id));
  const merged = mergeInOrder(now, missed);
  if (merged === now) return;
  place.write(merged);
  for (const message of missed) if (!known.has(message.id)) place.onMissed(message);
}

function channelPlace(channelId: string): Place {
  const store = useChannelMessageStore;
  return {
    // A list viewing older history has a gap before the newest anyway: nothing is attached behind it.
    held: () => (store.getState().viewingOlder[channelId] ? undefined : store.getState().messages[channelId]),
    page: (before) => messageApi.getMessages(channelId, before, missedPageLimit),
    write: (messages) => {
      const state = store.getState();
      state.setMessages(channelId, messages, state.hasMore[channelId] ?? false, state.oldestId[channelId] ?? null);
    },
    replace: (page) => store.getState().setMessages(channelId, page.messages, page.hasMore, page.oldestId),
    onMissed: countAsUnread,
  };
}

function conversationPlace(conversationId: string): Place {
  const store = useConversationStore;
  return {
    held: () => store.getState().messages[conversationId],
    page: (before) => conversationApi.getMessages(conversationId, before, missedPageLimit),
    write: (messages) => {
      const state = store.getState();
      state.setMessages(conversationId, messages, state.hasMore[conversationId] ?? false, state.oldestId[conversationId] ?? null);
    },
    replace: (page) => store.getState().setMessages(conversationId, page.messages, page.hasMore, page.oldestId),
    onMissed: () => {},
  };
}

/** Fetches and merges what the open places missed; a failed fetch leaves them as they are. */
export async function fetchMissedMessages(places: { channelId: string | null; conversationId: string | null }): Promise<void> {
  const work: Array<Promise<void>> = [];
  if (places.channelId) work.push(catchUp(channelPlace(places.channelId)).catch(() => undefined));
  if (places.conversationId) work.push(catchUp(conversationPlace(places.conversationId)).catch(() => undefined));
  await Promise.all(work);
}
