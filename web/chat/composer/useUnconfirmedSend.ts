// A composer's side of an unconfirmed send: it shows the mark while the kept
// text is in the box, empties the box once that text was found posted, and
// marks it as not sent once the catch-up showed it never was.
import { useEffect, useRef } from 'react';
import { useUnconfirmedSendStore } from './unconfirmedSends';

export function useUnconfirmedSend(place: string, value: string, resetComposer: (value: string) => void): { unconfirmed: boolean; notSent: boolean } {
  const kept = useUnconfirmedSendStore((state) => state.kept[place]);
  const notSent = useUnconfirmedSendStore((state) => state.notSent[place]);
  const confirmed = useUnconfirmedSendStore((state) => state.confirmed[place] ?? 0);
  const keptText = useRef<string | null>(null);
  const seenConfirmed = useRef(confirmed);

  useEffect(() => {
    if (kept !== undefined) keptText.current = kept;
  }, [kept]);

  useEffect(() => {
    if (seenConfirmed.current === confirmed) return;
    seenConfirmed.current = confirmed;
    // Only the text that was sent goes; words typed since stay.
    if (keptText.current !== null && value.trim() === keptText.current) resetComposer('');
    keptText.current = null;
  }, [confirmed, value, resetComposer]);

  return { unconfirmed: kept !== undefined && value.trim() === kept, notSent: notSent !== undefined && value.trim() === notSent };
}
