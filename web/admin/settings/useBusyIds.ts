// Which records have a request running, one mark per id: a second request on
// another record neither takes the first one's mark nor ends it.
import { useCallback, useState } from 'react';

interface BusyIds {
  isBusy: (id: string) => boolean;
  /** Runs the work with the id marked; the mark goes when that work ends. */
  run: <T>(id: string, work: () => Promise<T>) => Promise<T>;
}

export function useBusyIds(): BusyIds {
  const [busy, setBusy] = useState<ReadonlySet<string>>(() => new Set());
  const run = useCallback(async <T,>(id: string, work: () => Promise<T>) => {
    setBusy((current) => new Set(current).add(id));
    try {
      return await work();
    } finally {
      setBusy((current) => {
        const next = new Set(current);
        next.delete(id);
        return next;
      });
    }
  }, []);
  const isBusy = useCallback((id: string) => busy.has(id), [busy]);
  return { isBusy, run };
}
