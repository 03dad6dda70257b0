// The scrolling history of one text channel: pages, jumps with a highlight,
// author groups, and the read state at the bottom. Only the rows in and near
// the view are mounted; the window follows the scroll.
import { useCallback, useEffect, useLayoutEffect, useRef } from 'react';
import { useI18n } from '../../core/i18n';
import { scrollMotion } from '../../core/ui/motion';
import type { Message } from '../../core/records';
import { useAuthStore } from '../../core/session';
import { useChannelMessageStore, useReadStateStore, useServerStore } from '../../core/stores';
import { MessageRow } from '../message/MessageRow';
import { isUnreadRecent, parseTimeMs, startsMessageGroup } from './grouping';
import { loadChannelHistory, loadOlderHistory } from './historyLoader';
import { focusJumpedMessage, messageLogProps, useMessageListKeys } from './useMessageListKeys';
import { useReadMarker } from './useReadMarker';
import { extentOf, listPaddingStart, useMessageWindow } from './useMessageWindow';

interface MessageListProps {
  channelId: string;
  canManageMessages?: boolean;
  canReact?: boolean;
  canManageReactions?: boolean;
  /**
   * Without it the history is not asked for, an empty list says why instead
   * of inviting a first message, and the messages that arrive live offer no
   * editing, deleting or reporting: each acts on the history.
   */
  canReadHistory?: boolean;
  channelServerId?: string | null;
  onPinMutation?: () => void;
}

const bottomDistancePx = 120;
const olderPageTriggerPx = 100;
export const highlightDurationMs = 2_600;

const noMessages: Message[] = [];
const store = useChannelMessageStore;

/** The view is at its bottom when less than 120 px of content lie below it. */
export function isNearBottom(element: Pick<HTMLElement, 'scrollHeight' | 'scrollTop' | 'clientHeight'>): boolean {
  return element.scrollHeight - element.scrollTop - element.clientHeight < bottomDistancePx;
}

export function MessageList({
  channelId,
  canManageMessages = false,
  canReact = false,
  canManageReactions = false,
  canReadHistory = true,
  channelServerId,
  onPinMutation,
}: MessageListProps) {
  const { t } = useI18n();
  const messages = useChannelMessageStore((state) => state.messages[channelId] ?? noMessages);
  const hasMore = useChannelMessageStore((state) => state.hasMore[channelId] ?? false);
  const loading = useChannelMessageStore((state) => state.loading[channelId] ?? false);
  const viewingOlder = useChannelMessageStore((state) => state.viewingOlder[channelId] ?? false);
  const highlightedMessageId = useChannelMessageStore((state) => state.highlightedMessageId);
  const pendingJump = useChannelMessageStore((state) => (state.pendingJumpTarget?.channelId === channelId ? state.pendingJumpTarget : null));
  const firstUnreadAt = useReadStateStore((state) => state.firstUnreadAt[channelId] ?? null);
  const firstUnreadMessageId = useReadStateStore((state) => state.firstUnreadMessageId[channelId] ?? null);
  const userId = useAuthStore((state) => state.user?.id ?? null);
  // Only the own join time: a presence change among the members re-renders nothing here.
  const joinedAt = useServerStore((state) => {
    const serverId = state.activeServerId;
    if (!serverId || !userId) return null;
    return state.members[serverId]?.find((member) => member.userId === userId)?.joinedAt ?? null;
  });

  const container = useRef<HTMLDivElement | null>(null);
  const loadMode = useRef<'normal' | 'jump'>('normal');
  const forceBottom = useRef(false);
  const highlightTimer = useRef<ReturnType<typeof setTimeout> | null>(null);
  // While the list itself scrolls to the highlighted message, passing the top loads no older page.
  const centring = useRef(false);
  const newestId = useRef<string | null>(null);
  const atBottom = useRef(false);
  // Whether the view keeps to the bottom. The user's scrolling sets it; a
  // position read while the list's own scroll to the end is on its way (the
  // rows below not yet measured, a frame late under load) never does.
  const nearBottom = useRef(true);
  // The list's own scroll to the end that has not settled yet, 0 for none.
  const endScroll = useRef(0);
  const endScrolls = useRef(0);
  const lastScrollTop = useRef(0);
  const viewingOlderRef = useRef(viewingOlder);
  const newest = messages[messages.length - 1]?.id ?? null;
  useLayoutEffect(() => {
    viewingOlderRef.current = viewingOlder;
    newestId.current = newest;
  }, [viewingOlder, newest]);

  const { markRead } = useReadMarker(channelId, newestId, atBottom);
  // An older page put in front keeps the row on screen where it was: the window anchors on it.
  // The window writes positions itself: a row measured or the view scrolled renders nothing here.
  const virtualizer = useMessageWindow(messages, hasMore, container, { directDomUpdates: true });
  useMessageListKeys(container, { count: messages.length, scrollToIndex: virtualizer.scrollToIndex });

  const measure = useCallback(() => {
    const element = container.current;
    if (!element) return;
    if (endScroll.current === 0) nearBottom.current = isNearBottom(element);
    // A window of older history is never "at the bottom": what is newest is not in it.
    atBottom.current = nearBottom.current && !viewingOlderRef.current;
    useReadStateStore.getState().setViewportState(channelId, atBottom.current);
  }, [channelId]);

  const load = useCallback(async () => {
    loadMode.current = store.getState().pendingJumpTarget?.channelId === channelId ? 'jump' : 'normal';
    try {
      await loadChannelHistory(channelId);
    } finally {
      loadMode.current = 'normal';
    }
  }, [channelId]);

  // Opening a channel, and a jump queued for it while shown; clearing the target starts nothing.
  const loadedChannel = useRef<string | null>(null);
  useEffect(() => {
    if (loadedChannel.current === channelId && !pendingJump) return;
    if (loadedChannel.current !== channelId) useReadStateStore.getState().clearCount(channelId);
    loadedChannel.current = channelId;
    if (canReadHistory) void load();
  }, [channelId, pendingJump, load, canReadHistory]);

  const loadOlder = useCallback(() => loadOlderHistory(channelId), [channelId]);

  const jumpToNewest = useCallback(() => {
    forceBottom.current = true;
    void load();
  }, [load]);

  // To the end at once; the next measurement waits until the scroll has settled.
  const keepAtEnd = useCallback(() => {
    const scroll = ++endScrolls.current;
    endScroll.current = scroll;
    nearBottom.current = true;
    virtualizer.scrollToEnd({
      onSettled: () => {
        // A later scroll to the end took over: it measures when it settles.
        if (endScroll.current !== scroll) return;
        endScroll.current = 0;
        measure();
        if (atBottom.current) markRead();
      },
    });
  }, [virtualizer, measure, markRead]);

  // New rows at the bottom: one write of the scroll position, with no
  // settling of its own. The rows are measured in the frame that draws them,
  // and the window keeps the end through that measurement.
  const followEnd = useCallback(() => {
    const element = container.current;
    if (element) element.scrollTop = element.scrollHeight;
  }, []);

  // Scrolling after renders: at most once per frame each. A frame's callbacks
  // run before its layout and paint, so what they move shows in the same frame.
  const frame = useRef<Map<string, number>>(new Map());
  const onNextFrame = useCallback((name: string, run: () => void) => {
    const pending = frame.current.get(name);
    if (pending !== undefined) cancelAnimationFrame(pending);
    frame.current.set(
      name,
      requestAnimationFrame(() => {
        frame.current.delete(name);
        run();
      }),
    );
  }, []);
  useEffect(() => {
    const frames = frame.current;
    return () => {
      for (const id of frames.values()) cancelAnimationFrame(id);
      frames.clear();
    };
  }, []);

  const firstId = messages[0]?.id ?? null;
  const count = messages.length;
  const previous = useRef<{ channelId: string | null; firstId: string | null; count: number; viewingOlder: boolean }>({
    channelId: null,
    firstId: null,
    count: 0,
    viewingOlder: false,
  });

  useLayoutEffect(() => {
    const element = container.current;
    const before = previous.current;
    previous.current = { channelId, firstId, count, viewingOlder };
    if (!element) return;
    // Back from older history (the user's own send, say): the newest is what to show.
    const returned = before.channelId === channelId && before.viewingOlder && !viewingOlder;
    const opened = before.channelId !== channelId || (before.count === 0 && count > 0) || returned;
    const jumping = loadMode.current === 'jump' || !!store.getState().pendingJumpTarget || (!!highlightedMessageId && !returned);
    if (count > 0 && (forceBottom.current || (opened && !jumping))) {
      forceBottom.current = false;
      onNextFrame('bottom', keepAtEnd);
      return;
    }
    // A page put in front changes the count too, but moves nothing at the bottom.
    // At the bottom the view goes to the end here, in the commit: the layout
    // this reads is the one the next frame would do, and the scroll's events
    // then come in that same frame. From a frame callback they came in a
    // frame of their own, and the window's settling in a third.
    if (count !== before.count && before.channelId === channelId && firstId === before.firstId && !highlightedMessageId && nearBottom.current) {
      followEnd();
    }
  }, [channelId, firstId, count, viewingOlder, highlightedMessageId, onNextFrame, keepAtEnd, followEnd]);

  // The highlighted message: centred, and unhighlighted 2,600 ms later; any change of the list repeats both.
  useEffect(() => {
    const state = store.getState();
    const index = highlightedMessageId ? messages.findIndex((message) => message.id === highlightedMessageId) : -1;
    if (index < 0) {
      if (!highlightedMessageId && state.jumpLoading) state.setJumpLoading(false);
      return;
    }
    const target = highlightedMessageId!;
    // By index: the row need not be mounted; the window brings it in and centres it.
    onNextFrame('highlight', () => {
      centring.current = true;
      virtualizer.scrollToIndex(index, {
        align: 'center',
        behavior: scrollMotion(),
        onSettled: () => {
          centring.current = false;
          focusJumpedMessage(container.current, target);
        },
      });
    });
    if (state.jumpLoading) state.setJumpLoading(false);
    if (highlightTimer.current) clearTimeout(highlightTimer.current);
    highlightTimer.current = setTimeout(() => {
      highlightTimer.current = null;
      store.getState().setHighlightedMessageId(null);
    }, highlightDurationMs);
  }, [highlightedMessageId, messages, onNextFrame, virtualizer]);

  useEffect(
    () => () => {
      if (highlightTimer.current) clearTimeout(highlightTimer.current);
    },
    [],
  );

  // Measured one frame after the renders that can move the bottom, then the read marker.
  useEffect(() => {
    if (count === 0) return;
    onNextFrame('measure', () => {
      measure();
      markRead();
    });
  }, [channelId, highlightedMessageId, count, viewingOlder, measure, markRead, onNextFrame]);

  // A view that changes height (the window resized, a banner shown) stays at the bottom when it was there.
  const empty = count === 0;
  useEffect(() => {
    const element = container.current;
    if (!element || typeof ResizeObserver === 'undefined') return;
    let height = element.clientHeight;
    const observer = new ResizeObserver(() => {
      if (element.clientHeight === height) return;
      height = element.clientHeight;
      if (atBottom.current && !store.getState().highlightedMessageId) keepAtEnd();
    });
    observer.observe(element);
    return () => observer.disconnect();
  }, [empty, keepAtEnd]);

  // An empty channel counts as seen to the bottom, so what arrives there is not unread.
  useEffect(() => {
    if (count === 0 && !loading) {
      atBottom.current = true;
      nearBottom.current = true;
      useReadStateStore.getState().setViewportState(channelId, true);
    }
  }, [channelId, count, loading]);

  useEffect(
    () => () => {
      atBottom.current = false;
      newestId.current = null;
      useReadStateStore.getState().setViewportState(null, false);
    },
    [],
  );

  const onScroll = () => {
    const element = container.current;
    if (!element) return;
    // Moving up is the user's own doing: the list's scroll to the end only ever goes down.
    if (element.scrollTop < lastScrollTop.current) endScroll.current = 0;
    lastScrollTop.current = element.scrollTop;
    measure();
    // Away from the bottom too: the marker then marks the next arrival there at once.
    markRead();
    if (element.scrollTop < olderPageTriggerPx && !centring.current) void loadOlder();
  };

  const firstUnreadAtMs = parseTimeMs(firstUnreadAt);
  const joinedAtMs = parseTimeMs(joinedAt);
  // Grouping and the unread mark for the mounted rows only; a row whose props
  // stay the same is not rendered again (it is memoised).
  const items = virtualizer.getVirtualItems();

  if (count === 0 && !loading && !canReadHistory) {
    return (
      <div className="message-empty">
        <div className="message-empty-card" role="status">
          <span className="section-kicker">{t('chat.empty.kicker')}</span>
          <strong>{t('chat.historyDenied.title')}</strong>
          <p>{t('chat.historyDenied.body')}</p>
        </div>
      </div>
    );
  }

  if (count === 0 && !loading) {
    return (
      <div className="message-empty">
        <div className="message-empty-card">
          <span className="section-kicker">{t('chat.empty.kicker')}</span>
          <strong>{t('chat.empty.title')}</strong>
          <p>{t('chat.empty.body')}</p>
        </div>
      </div>
    );
  }

  return (
    <div className="message-stream-frame">
      <div className="message-stream-box">
        <div className="message-stream" ref={container} onScroll={onScroll} data-message-count={count} {...messageLogProps(t('chat.list.label'))}>
          <div className="message-stream-sizer">
            <div className="message-stream-extent" ref={extentOf(virtualizer)} aria-hidden="true" />
            {hasMore ? (
              <div className="message-load-more" style={{ top: listPaddingStart }}>
                {loading ? (
                  <span className="panel-chip">{t('common.loading')}</span>
                ) : (
                  <button type="button" className="ghost-button-inline" onClick={() => void loadOlder()}>
                    {t('common.loadMore')}
                  </button>
                )}
              </div>
            ) : null}
            {items.map((item) => {
              const message = messages[item.index]!;
              return (
                <div key={item.key} className="message-slot" data-index={item.index} ref={virtualizer.measureElement}>
                  <MessageRow
                    message={message}
                    showHeader={startsMessageGroup(messages, item.index)}
                    isHighlighted={message.id === highlightedMessageId}
                    isUnreadRecent={isUnreadRecent(message, userId, firstUnreadMessageId, firstUnreadAtMs, joinedAtMs)}
                    canManageMessages={canManageMessages}
                    canReact={canReact}
                    canManageReactions={canManageReactions}
                    canReadHistory={canReadHistory}
                    channelServerId={channelServerId}
                    onPinMutation={onPinMutation}
                  />
                </div>
              );
            })}
          </div>
        </div>
      </div>
      {viewingOlder ? (
        <div className="message-history-bar" role="status">
          <span>{t('chat.history.olderWindow')}</span>
          <button type="button" className="ghost-button-inline" onClick={jumpToNewest} disabled={loading}>
            {t('chat.history.jumpToNewest')}
          </button>
        </div>
      ) : null}
    </div>
  );
}
