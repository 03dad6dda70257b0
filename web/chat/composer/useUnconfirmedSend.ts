// The composer's side of an unconfirmed send: it shows the mark while the kept
// text is in the box, and empties the box once that text was found posted.
import { useEffect, useRef } from 'react';
import { useUnconfirmedSendStore } from './unconfirmedSends';

export function useUnconfirmedSend(place: string, encodedValue: string, resetComposer: (value: string) => void) {
  const kept = useUnconfirmedSendStore((state) => state.kept[place]);
  const confirmed = useUnconfirmedSendStore((state) => state.confirmed[place] ?? 0);
  const keptText = useRef<string | null>(null);
  const seenConfirmed = useRef(confirmed);

  useEffect(() => {
    if (seenConfirmed.current === confirmed) return;
    seenConfirmed.current = confirmed;
    // Only the text that was sent goes; words typed since stay.
    if (keptText.current !== null && encodedValue.trim() === keptText.current) resetComposer('');
    keptText.current = null;
  }, [confirmed, encodedValue, resetComposer]);

  return {
    unconfirmed: kept !== undefined && encodedValue.trim() === kept,
    keep: (content: string) => {
      keptText.current = content;
      useUnconfirmedSendStore.getState().sendUnanswered(place, content);
    },
    settle: () => {
      keptText.current = null;
      useUnconfirmedSendStore.getState().sendSettled(place);
    },
  };
}
