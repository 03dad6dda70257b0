// Loading a channel's history into the store: the newest page, older pages,
// or the window around a message the user jumps to.
import { defaultContextCount, messageApi } from '../../core/api';
import type { Message } from '../../core/records';
import { takeFirstChannelPage, useChannelMessageStore } from '../../core/stores';
import { showEarlyPage } from '../realtime/missedMessages';

const store = useChannelMessageStore;

/** A context window reaches the newest message only when fewer than a full window follow the target. */
function windowReachesNewest(messages: readonly Message[], messageId: string): boolean {
  const index = messages.findIndex((message) => message.id === messageId);
  return index >= 0 && messages.length - index - 1 < defaultContextCount;
}

/**
 * Loads what the channel should show: the window around a pending jump target
 * of this channel (highlighting it), else, or when the window fails, the
 * newest page. Failures keep what the list had. Answers the mode that ran.
 */
export async function loadChannelHistory(channelId: string): Promise<'normal' | 'jump'> {
  const state = store.getState();
  const target = state.pendingJumpTarget?.channelId === channelId ? state.pendingJumpTarget : null;
  // The start's first channel: its page was asked for with the server's structure.
  const early = takeFirstChannelPage(channelId);
  state.setLoading(channelId, true);
  if (state.jumpLoading !== !!target) state.setJumpLoading(!!target);
  let mode: 'normal' | 'jump' = target ? 'jump' : 'normal';
  try {
    if (target) {
      try {
        const context = await messageApi.getMessageContext(channelId, target.messageId);
        const s = store.getState();
        // Until the user goes back to the newest, nothing live is attached behind the gap.
        s.setViewingOlder(channelId, !windowReachesNewest(context.messages, context.messageId));
        s.setMessages(channelId, context.messages, context.hasOlder, context.messages[0]?.id ?? null);
        s.clearPendingJumpTarget();
        s.setHighlightedMessageId(context.messageId);
        return mode;
      } catch {
        store.getState().clearPendingJumpTarget();
        store.getState().setHighlightedMessageId(null);
        mode = 'normal';
      }
    }
    if (early && !target) {
      try {
        showEarlyPage(channelId, early.serverId, await early.page);
        return mode;
      } catch {
        // Asked for again, as the list would have.
      }
    }
    try {
      const page = await messageApi.getMessages(channelId);
      const s = store.getState();
      s.setViewingOlder(channelId, false);
      s.setMessages(channelId, page.messages, page.hasMore, page.oldestId);
    } catch {
      // The list keeps what it had.
    }
    return mode;
  } finally {
    store.getState().setLoading(channelId, false);
    if (mode === 'normal') store.getState().setJumpLoading(false);
  }
}

/**
 * After the user's own send: a window of older history gives way to the newest
 * page, or the sent message would show nowhere (nothing attaches behind the gap).
 */
export async function showNewestAfterOwnSend(channelId: string): Promise<void> {
  if (store.getState().viewingOlder[channelId]) await loadChannelHistory(channelId);
}

/**
 * Puts the page before the oldest held message in front. Nothing happens while
 * the channel loads, at the start of the history, or without a cursor; true
 * when a request went out. `beforeRequest` runs just before it does.
 */
export async function loadOlderHistory(channelId: string, beforeRequest?: () => void): Promise<boolean> {
  const state = store.getState();
  const oldestId = state.oldestId[channelId];
  if (state.loading[channelId] || !state.hasMore[channelId] || !oldestId) return false;
  beforeRequest?.();
  state.setLoading(channelId, true);
  try {
    const page = await messageApi.getMessages(channelId, oldestId);
    store.getState().prependMessages(channelId, page.messages, page.hasMore, page.oldestId);
  } catch {
    // Nothing shown; the next scroll tries again.
  } finally {
    store.getState().setLoading(channelId, false);
  }
  return true;
}
