// Tells the service what was read: the newest message, only while the list is
// at its bottom, one update at a time, never an id it already confirmed.
import { useCallback, useEffect, useRef } from 'react';
import { messageApi } from '../../core/api';
import { useReadStateStore } from '../../core/stores';

export interface ReadMarker {
  /** Runs after each measurement; reads the refs, so it never goes stale. */
  markRead: () => void;
}

export function useReadMarker(channelId: string, newestId: { current: string | null }, atBottom: { current: boolean }): ReadMarker {
  const acknowledged = useRef<string | null>(null);
  const inFlight = useRef<{ channelId: string; messageId: string } | null>(null);

  // The service's answer to each update changes the read id: followed here
  // without rendering the list again for every message read.
  useEffect(() => {
    const readId = (state: ReturnType<typeof useReadStateStore.getState>) => state.lastReadMessageId[channelId] ?? null;
    acknowledged.current = readId(useReadStateStore.getState());
    return useReadStateStore.subscribe((state, previous) => {
      if (readId(state) !== readId(previous)) acknowledged.current = readId(state);
    });
  }, [channelId]);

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
