// Tells the service what was read: the newest message, only while the list is
// at its bottom, one update at a time, never an id it already confirmed.
// While the view stays at the bottom, live messages are marked at most once
// every three seconds: each update is a request and an answer to handle, a few
// milliseconds of the page's main thread, and at several messages a second
// they cost more than the rows themselves. Coming back to the bottom marks at
// once; the mark waiting is sent at once when the list goes, the page is
// hidden or the user signs out, so the service still learns the last one read.
import { useCallback, useEffect, useRef } from 'react';
import { messageApi } from '../../core/api';
import type { ReadStateSnapshot } from '../../core/records';
import { registerBeforeSignOut } from '../../core/session';
import { useReadStateStore } from '../../core/stores';

/** The shortest time between two updates while the view stays at the bottom. */
export const readUpdateIntervalMs = 3_000;

interface ReadMarker {
  /** Runs after each measurement; reads the refs, so it never goes stale. */
  markRead: () => void;
}

/**
 * The answer to a mark made at the bottom, while the view is still there.
 * What came after the marked message came while the view was at the bottom:
 * seen, and marked with the next update, so it is not unread meanwhile. (At a
 * few messages a second nearly every answer named the newest as unread, and
 * the channel's count and unread mark came and went with each answer.)
 */
function seenToTheBottom(snapshot: ReadStateSnapshot): ReadStateSnapshot {
  if (snapshot.unreadCount === 0 && !snapshot.firstUnreadMessageId && !snapshot.firstUnreadAt) return snapshot;
  return { ...snapshot, unreadCount: 0, firstUnreadAt: null, firstUnreadMessageId: null };
}

export function useReadMarker(channelId: string, newestId: { current: string | null }, atBottom: { current: boolean }): ReadMarker {
  const acknowledged = useRef<string | null>(null);
  const inFlight = useRef<{ channelId: string; messageId: string } | null>(null);
  // When the last update went out since the view came to the bottom; null when none did.
  const lastSent = useRef<number | null>(null);
  // The update held back by the interval: its timer and the newest id seen at the bottom.
  const waiting = useRef<{ timer: ReturnType<typeof setTimeout>; messageId: string } | null>(null);

  // The service's answer to each update changes the read id: followed here
  // without rendering the list again for every message read.
  useEffect(() => {
    const readId = (state: ReturnType<typeof useReadStateStore.getState>) => state.lastReadMessageId[channelId] ?? null;
    acknowledged.current = readId(useReadStateStore.getState());
    return useReadStateStore.subscribe((state, previous) => {
      if (readId(state) !== readId(previous)) acknowledged.current = readId(state);
    });
  }, [channelId]);

  const send = useCallback(
    (messageId: string, then?: (succeeded: boolean) => void) => {
      const request = { channelId, messageId };
      inFlight.current = request;
      lastSent.current = Date.now();
      let succeeded = false;
      void messageApi
        .updateReadState(channelId, { lastReadMessageId: messageId })
        .then((snapshot) => {
          const current = inFlight.current === request;
          useReadStateStore.getState().applySnapshot(current && atBottom.current ? seenToTheBottom(snapshot) : snapshot);
          if (current) acknowledged.current = snapshot.lastReadMessageId ?? null;
          succeeded = true;
        })
        .catch(() => undefined)
        .finally(() => {
          if (inFlight.current !== request) return; // the channel changed meanwhile
          inFlight.current = null;
          // A failure waits for the next trigger, which need not wait for the interval.
          if (!succeeded) lastSent.current = null;
          then?.(succeeded);
        });
    },
    [channelId, atBottom],
  );

  // A mark still waiting when the channel changes or the list goes is sent now: the user saw it at the bottom.
  // It is the old channel's own request, so the next channel's first mark never waits behind it.
  useEffect(
    () => () => {
      const held = waiting.current;
      waiting.current = null;
      inFlight.current = null;
      lastSent.current = null;
      if (!held) return;
      clearTimeout(held.timer);
      if (acknowledged.current === held.messageId) return;
      void messageApi
        .updateReadState(channelId, { lastReadMessageId: held.messageId })
        .then((snapshot) => useReadStateStore.getState().applySnapshot(snapshot))
        .catch(() => undefined);
    },
    [channelId],
  );

  const markRead = useCallback(() => {
    const run = (): void => {
      const newest = newestId.current;
      if (!atBottom.current) {
        // Away from the bottom: the next arrival there is marked at once.
        lastSent.current = null;
        if (waiting.current) clearTimeout(waiting.current.timer);
        waiting.current = null;
        return;
      }
      if (!newest || acknowledged.current === newest) return;
      if (waiting.current) {
        waiting.current.messageId = newest;
        return;
      }
      if (inFlight.current) return;
      const wait = lastSent.current === null ? 0 : lastSent.current + readUpdateIntervalMs - Date.now();
      if (wait > 0) {
        waiting.current = {
          messageId: newest,
          timer: setTimeout(() => {
            waiting.current = null;
            run();
          }, wait),
        };
        return;
      }
      // A message that arrived during the update is marked after it, the interval kept.
      send(newest, (succeeded) => {
        if (succeeded && atBottom.current && newestId.current !== acknowledged.current) run();
      });
    };
    run();
  }, [newestId, atBottom, send]);

  // The mark waiting goes now, the page being hidden (it may be closing) or the user signing out (the
  // token is about to go): neither the interval nor an update in flight for an older message holds it.
  const markNow = useCallback(() => {
    const held = waiting.current;
    if (held) clearTimeout(held.timer);
    waiting.current = null;
    if (inFlight.current?.messageId === newestId.current) return;
    inFlight.current = null;
    lastSent.current = null;
    markRead();
  }, [markRead, newestId]);

  useEffect(() => {
    const onVisibility = () => {
      if (document.visibilityState === 'hidden') markNow();
    };
    document.addEventListener('visibilitychange', onVisibility);
    window.addEventListener('pagehide', markNow);
    const unregister = registerBeforeSignOut(markNow);
    return () => {
      document.removeEventListener('visibilitychange', onVisibility);
      window.removeEventListener('pagehide', markNow);
      unregister();
    };
  }, [markNow]);

  return { markRead };
}
