import { useCallback, useRef, useState } from 'react';

/**
 * Actions under way, by key ("accept:" + friendship id and the like). Several
 * may run at once; each key is released only by its own action, so one
 * action's end never re-enables another's button. A key already running is
 * not started again.
 */
export function usePendingKeys() {
  const running = useRef(new Set<string>());
  const [pending, setPending] = useState<ReadonlySet<string>>(() => new Set());

  const run = useCallback(async (key: string, work: () => Promise<void>): Promise<void> => {
    if (running.current.has(key)) return;
    running.current.add(key);
    setPending(new Set(running.current));
    try {
      await work();
    } finally {
      running.current.delete(key);
      setPending(new Set(running.current));
    }
  }, []);

  const isPending = useCallback((key: string) => pending.has(key), [pending]);

  return { run, isPending };
}
