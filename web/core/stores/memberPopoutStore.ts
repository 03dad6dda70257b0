import { create } from 'zustand';

/** The clicked element's rectangle in window coordinates. */
export interface AnchorRect {
  left: number;
  top: number;
  right: number;
  bottom: number;
  width: number;
  height: number;
}

export type MemberPopoutSource = 'member-list' | 'message-mention' | 'message-author';

/** A member card anchored to what was clicked. */
export interface MemberPopoutRequest {
  serverId: string;
  userId: string;
  anchorRect: AnchorRect;
  source: MemberPopoutSource;
}

export interface MemberPopoutState {
  popout: MemberPopoutRequest | null;
  /** Replaces any open request. */
  openPopout: (request: MemberPopoutRequest) => void;
  closePopout: () => void;
}

export const useMemberPopoutStore = create<MemberPopoutState>()((set) => ({
  popout: null,
  openPopout: (request) => set({ popout: request }),
  closePopout: () => set({ popout: null }),
}));
