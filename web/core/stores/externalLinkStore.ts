import { create } from 'zustand';

/** A link waiting for the user's confirmation before it opens. */
export interface PendingLink {
  title: string | null;
  /** Always http or https. */
  url: string;
  host: string | null;
}

export interface ExternalLinkState {
  pendingLink: PendingLink | null;
  /** Replaces any pending link; a link that is not http or https is ignored. */
  requestLinkOpen: (link: PendingLink) => void;
  clearPendingLink: () => void;
}

function isHttpLink(url: unknown): boolean {
  if (typeof url !== 'string') return false;
  try {
    const { protocol } = new URL(url);
    return protocol === 'http:' || protocol === 'https:';
  } catch {
    return false;
  }
}

export const useExternalLinkStore = create<ExternalLinkState>()((set) => ({
  pendingLink: null,
  // The confirmation dialog opens whatever it is given, so nothing else may get in.
  requestLinkOpen: (link) => {
    if (isHttpLink(link.url)) set({ pendingLink: link });
  },
  clearPendingLink: () => set({ pendingLink: null }),
}));
