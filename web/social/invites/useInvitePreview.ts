// Loads the preview of an invite code once per page: a cached one shows at once,
// a failed load is not cached, and an answer for a code no longer shown is dropped.
import { useEffect, useState } from 'react';
import { inviteApi } from '../../core/api';
import type { InvitePreview } from '../../core/records';
import { invitePreviewCache } from './invitePreviewCache';

interface InvitePreviewState {
  preview: InvitePreview | null;
  loading: boolean;
  failed: boolean;
}

export function useInvitePreview(code: string): InvitePreviewState {
  const [state, setState] = useState<InvitePreviewState & { code: string }>(() => fromCache(code));
  // A new code starts from what the cache knows, before the effect runs.
  const current = state.code === code ? state : fromCache(code);
  if (current !== state) setState(current);

  useEffect(() => {
    if (invitePreviewCache.get(code)) return;
    let live = true;
    inviteApi.get(code).then(
      (preview) => {
        if (!live) return;
        invitePreviewCache.set(code, preview);
        setState({ code, preview, loading: false, failed: false });
      },
      () => {
        if (live) setState({ code, preview: null, loading: false, failed: true });
      },
    );
    return () => {
      live = false;
    };
  }, [code]);

  return { preview: current.preview, loading: current.loading, failed: current.failed };
}

function fromCache(code: string): InvitePreviewState & { code: string } {
  const cached = invitePreviewCache.get(code) ?? null;
  return { code, preview: cached, loading: !cached, failed: false };
}
