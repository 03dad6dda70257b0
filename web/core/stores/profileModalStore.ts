import { create } from 'zustand';

export interface ProfileModalRequest {
  userId: string;
  /** Null when opened outside a server. */
  serverId: string | null;
}

export interface ProfileModalState {
  profile: ProfileModalRequest | null;
  openProfile: (request: ProfileModalRequest) => void;
  closeProfile: () => void;
}

export const useProfileModalStore = create<ProfileModalState>()((set) => ({
  profile: null,
  openProfile: (request) => set({ profile: request }),
  closeProfile: () => set({ profile: null }),
}));
