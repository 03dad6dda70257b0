// The sidebar's one line of layout saves, and whether one is running (the
// tree dims and refuses drags meanwhile).
import { useCallback, useEffect, useRef, useState } from 'react';
import { createLayoutSaveQueue, type LayoutPlan, type LayoutSaveOutcome } from './layoutSave';

interface LayoutSaver {
  reordering: boolean;
  /** Shows the layout at once and saves it after any save before it. */
  saveChannelLayout: (serverId: string, plan: LayoutPlan) => Promise<LayoutSaveOutcome>;
}

export function useLayoutSaver(refresh: () => Promise<void> | void): LayoutSaver {
  const [reordering, setReordering] = useState(false);
  const refreshRef = useRef(refresh);
  useEffect(() => {
    refreshRef.current = refresh;
  });
  // A save that ends after the sidebar went only sets state nobody reads.
  const [queue] = useState(() => createLayoutSaveQueue((pending) => setReordering(pending > 0)));

  const saveChannelLayout = useCallback(
    (serverId: string, plan: LayoutPlan) => queue.save({ serverId, plan, refresh: () => refreshRef.current() }),
    [queue],
  );
  return { reordering, saveChannelLayout };
}
