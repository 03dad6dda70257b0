// After a reconnect the hub delivers only what is sent from then on; what the
// open channel and conversation were sent in between is fetched here, newer
// than the last message held when the connection was lost, and merged in order.
// A page fetched before the hub heard its channel at all (the start's first
// channel) is caught up the same way, from its newest message.
import { conversationApi, messageApi } from '../../core/api';
import type { Message, MessagePage } from '../../core/records';
import { currentSessionGeneration, useAuthStore } from '../../core/session';
import { useChannelMessageStore, useConversationStore } from '../../core/stores';
import { channelDraftPlace, conversationDraftPlace } from '../composer/draftStore';
import { catchUpFinished, messageFoundAfterReconnect, unansweredCount } from '../composer/unconfirmedSends';
import { countAsUnread } from './hubMessageEffects';
import { isConnected, realtimeState } from './hubState';

const missedPageLimit = 100;
/** Beyond this many pages the gap is closed by showing the newest page instead. */
export const maxMissedPages = 10;

interface Place {
  key: string;
  /** The place of the composer's draft. */
  draftPlace: string;
  held: () => Message[] | undefined;
  page: (before: string | undefined) => Promise<MessagePage>;
  /** The list as it should be now; the paging state stays. */
  write: (messages: Message[]) => void;
  /** The newest page replaces everything (the gap was too long to fill). */
  replace: (page: MessagePage) => void;
  onMissed: (message: Message) => void;
}

/** No boundary: the place held nothing, so every message is newer. */
const isNewer = (message: Message, boundary: Message | null) => boundary === null || message.createdAt > boundary.createdAt;

// Per place, the newest message held when the connection was first lost (null:
// the place was empty). It stays until a catch-up succeeds: live messages that
// arrive before the place's group is joined again (server groups hear channel
// events too) must not hide the gap behind them.
const boundaries = new Map<string, Message | null>();
// Counts the losses noted; a catch-up that began before the latest one keeps the boundary for the next.
let losses = 0;

/** Held messages first where times are equal, so nothing already shown moves. */
function mergeInOrder(held: Message[], missed: Message[]): Message[] {
  const known = new Set(held.map((message) => message.id));
  const added = missed.filter((message) => !known.has(message.id));
  if (added.length === 0) return held;
  const all = [...held.map((message, index) => ({ message, index })), ...added.map((message, index) => ({ message, index: held.length + index }))];
  all.sort((a, b) => (a.message.createdAt === b.message.createdAt ? a.index - b.index : a.message.createdAt < b.message.createdAt ? -1 : 1));
  return all.map((entry) => entry.message);
}

function remember(place: Place): void {
  if (boundaries.has(place.key)) return;
  const held = place.held();
  if (held) boundaries.set(place.key, held[held.length - 1] ?? null);
}

async function catchUp(place: Place): Promise<void> {
  const held = place.held();
  if (!held) {
    // Nothing loaded, or older history shown: opening the place, or going to the newest, loads it.
    boundaries.delete(place.key);
    return;
  }
  const last = boundaries.has(place.key) ? (boundaries.get(place.key) ?? null) : (held[held.length - 1] ?? null);
  const lossesAtStart = losses;
  const unansweredAtStart = unansweredCount();
  const session = currentSessionGeneration();
  const missed: Message[] = [];
  let newest: MessagePage | null = null;
  let before: string | undefined;
  let reached = false;
  for (let pages = 0; pages < maxMissedPages; pages += 1) {
    const page = await place.page(before);
    newest ??= page;
    missed.unshift(...page.messages.filter((message) => isNewer(message, last) || message.id === last?.id));
    const oldest = page.messages[0];
    if (!oldest || !isNewer(oldest, last) || !page.hasMore || !page.oldestId) {
      reached = true;
      break;
    }
    before = page.oldestId;
  }
  if (session !== currentSessionGeneration()) return;
  if (lossesAtStart === losses) boundaries.delete(place.key);
  const ownUserId = useAuthStore.getState().user?.id;
  if (!reached && newest) {
    place.replace(newest);
    catchUpFinished(place.draftPlace, newest.messages, ownUserId, unansweredAtStart);
    return;
  }
  const now = place.held();
  if (!now) return;
  const known = new Set(now.map((message) => message.id));
  const merged = mergeInOrder(now, missed);
  if (merged !== now) {
    place.write(merged);
    for (const message of missed) if (!known.has(message.id)) place.onMissed(message);
  }
  // Whatever was missed, the catch-up settles a send that got no answer: posted, or never.
  catchUpFinished(place.draftPlace, merged.filter((message) => isNewer(message, last)), ownUserId, unansweredAtStart);
}

function channelPlace(channelId: string): Place {
  const store = useChannelMessageStore;
  return {
    key: `channel:${channelId}`,
    draftPlace: channelDraftPlace(channelId),
    // A list viewing older history has a gap before the newest anyway: nothing is attached behind it.
    held: () => (store.getState().viewingOlder[channelId] ? undefined : store.getState().messages[channelId]),
    page: (before) => messageApi.getMessages(channelId, before, missedPageLimit),
    write: (messages) => {
      const state = store.getState();
      state.setMessages(channelId, messages, state.hasMore[channelId] ?? false, state.oldestId[channelId] ?? null);
    },
    replace: (page) => store.getState().setMessages(channelId, page.messages, page.hasMore, page.oldestId),
    onMissed: (message) => {
      countAsUnread(message);
      messageFoundAfterReconnect(channelDraftPlace(channelId), message, useAuthStore.getState().user?.id);
    },
  };
}

function conversationPlace(conversationId: string): Place {
  const store = useConversationStore;
  return {
    key: `conversation:${conversationId}`,
    draftPlace: conversationDraftPlace(conversationId),
    held: () => store.getState().messages[conversationId],
    page: (before) => conversationApi.getMessages(conversationId, before, missedPageLimit),
    write: (messages) => {
      const state = store.getState();
      state.setMessages(conversationId, messages, state.hasMore[conversationId] ?? false, state.oldestId[conversationId] ?? null);
    },
    replace: (page) => store.getState().setMessages(conversationId, page.messages, page.hasMore, page.oldestId),
    onMissed: (message) => messageFoundAfterReconnect(conversationDraftPlace(conversationId), message, useAuthStore.getState().user?.id),
  };
}

interface OpenPlaces {
  channelId: string | null;
  conversationId: string | null;
}

function placesOf(places: OpenPlaces): Place[] {
  const list: Place[] = [];
  if (places.channelId) list.push(channelPlace(places.channelId));
  if (places.conversationId) list.push(conversationPlace(places.conversationId));
  return list;
}

/** The connection was lost: the open places will catch up from what they hold now. */
export function rememberCatchUpPoints(places: OpenPlaces): void {
  losses += 1;
  for (const place of placesOf(places)) remember(place);
}

/** A place left loads afresh when it is opened again; a stopped hub (sign-out) catches nothing up. */
export function forgetCatchUpPoints(places?: OpenPlaces): void {
  if (!places) {
    boundaries.clear();
    return;
  }
  for (const place of placesOf(places)) boundaries.delete(place.key);
}

/** Fetches and merges what the open places missed; a failed fetch leaves them as they are. */
export async function fetchMissedMessages(places: OpenPlaces): Promise<void> {
  await Promise.all(placesOf(places).map((place) => catchUp(place).catch(() => undefined)));
}

/** The older of two catch-up points; null (an empty place) is older than any message. */
function olderPoint(a: Message | null, b: Message | null): Message | null {
  if (a === null || b === null) return null;
  return b.createdAt < a.createdAt ? b : a;
}

/** Whether the hub delivers the channel's messages now: in its group, or in its server's. */
function hubHears(channelId: string, serverId: string): boolean {
  const s = realtimeState;
  return isConnected(s.connection) && (s.joinedChannelId === channelId || s.joinedServerIds.has(serverId));
}

/**
 * Shows a channel's newest page that was fetched before the hub heard the
 * channel, with the live messages that came since kept. What was sent between
 * the page and the hub's join is caught up from the page's newest message: at
 * once when the hub hears the channel already, else when it joins.
 */
export function showEarlyPage(channelId: string, serverId: string, page: MessagePage): void {
  const store = useChannelMessageStore.getState();
  const live = store.viewingOlder[channelId] ? [] : (store.messages[channelId] ?? []);
  store.setViewingOlder(channelId, false);
  store.setMessages(channelId, mergeInOrder(page.messages, live), page.hasMore, page.oldestId);
  const key = channelPlace(channelId).key;
  const point = page.messages[page.messages.length - 1] ?? null;
  boundaries.set(key, boundaries.has(key) ? olderPoint(boundaries.get(key) ?? null, point) : point);
  if (hubHears(channelId, serverId)) void fetchMissedMessages({ channelId, conversationId: null });
}

/** The channel's group was joined: a catch-up point still left for it is caught up now. */
export function catchUpJoinedChannel(channelId: string): Promise<void> {
  if (!boundaries.has(channelPlace(channelId).key)) return Promise.resolve();
  return fetchMissedMessages({ channelId, conversationId: null });
}
