// Only the newest answer counts: each request takes a ticket, and an answer is
// applied only while its ticket is still the latest one. Starting another
// request, `invalidate`, or the component going away makes older tickets stale.
import { useEffect, useState } from 'react';

interface RequestGuard {
  /** A ticket for a request that starts now; every older ticket goes stale. */
  begin: () => number;
  isLatest: (ticket: number) => boolean;
  /** Makes every ticket stale (a dialog closed, a view changed). */
  invalidate: () => void;
}

export function createRequestGuard(): RequestGuard {
  let latest = 0;
  return {
    begin: () => ++latest,
    isLatest: (ticket) => ticket === latest,
    invalidate: () => {
      latest += 1;
    },
  };
}

/** A guard that also goes stale when the component unmounts. */
export function useLatestRequest(): RequestGuard {
  const [guard] = useState(createRequestGuard);
  useEffect(() => () => guard.invalidate(), [guard]);
  return guard;
}
