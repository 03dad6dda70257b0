// Tells the service what was read: the newest message, only while the list is
// at its bottom, one update at a time, never an id it already confirmed.
import { useCallback, useEffect, useRef } from 'react';
import { messageApi } from '../../core/api';
import { useReadStateStore } from '../../core/stores';

export interface ReadMarker {
  /** Runs after each measurement; reads the refs, so it never goes stale. */
  markRead: () => void;
}

export function useReadMarker(
  channelId: string,
  newestId: { current: string | null },
  atBottom: { current: boolean },
  lastReadMessageId: string | null,
): ReadMarker {
  const acknowledged = useRef<string | null>(lastReadMessageId);
  const inFlight = useRef<{ channelId: string; messageId: string } | null>(null);

  useEffect(() => {
    acknowledged.current = lastReadMessageId;
  }, [channelId, lastReadMessageId]);

  useEffect(
    () => () => {
      inFlight.current = null;
    },
    [channelId],
  );

  const markRead = useCallback(() => {
    const run = (): void => {
      const newest = newestId.current;
      if (!newest || !atBottom.current || inFlight.current || acknowledged.current === newest) return;
      const request = { channelId, messageId: newest };
      inFlight.current = request;
      let succeeded = false;
      void messageApi
        .updateReadState(channelId, { lastReadMessageId: newest })
        .then((snapshot) => {
          useReadStateStore.getState().applySnapshot(snapshot);
          if (inFlight.current === request) acknowledged.current = snapshot.lastReadMessageId ?? null;
          succeeded = true;
        })
        .catch(() => undefined)
        .finally(() => {
          if (inFlight.current !== request) return; // the channel changed meanwhile
          inFlight.current = null;
          // A message that arrived during the update is marked now; a failure waits for the next trigger.
          if (succeeded && atBottom.current && newestId.current !== acknowledged.current) run();
        });
    };
    run();
  }, [channelId, newestId, atBottom]);

  return { markRead };
}
