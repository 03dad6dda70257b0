// Who opens the user settings: the profile card and anything else calls
// `openUserSettings`; the workspace mounts the dialog while it is open, so
// every opening starts afresh at the tab asked for.
import { create } from 'zustand';

/** The tabs of the user-settings dialog, as an opening may ask for them. */
export type SettingsTab = 'profile' | 'server' | 'audio' | 'app';

export interface UserSettingsState {
  /** The tab asked for at opening, or null while closed. */
  openTab: SettingsTab | null;
  /** Counts openings, so a second opening remounts the dialog. */
  opening: number;
  open: (tab?: SettingsTab) => void;
  close: () => void;
}

export const useUserSettingsStore = create<UserSettingsState>()((set) => ({
  openTab: null,
  opening: 0,
  open: (tab = 'audio') => set((state) => ({ openTab: tab, opening: state.opening + 1 })),
  close: () => set({ openTab: null }),
}));

export function openUserSettings(tab?: SettingsTab): void {
  useUserSettingsStore.getState().open(tab);
}

export function closeUserSettings(): void {
  useUserSettingsStore.getState().close();
}
