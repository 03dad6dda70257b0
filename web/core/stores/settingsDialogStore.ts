// Whether the user-settings dialog is open, and at which tab (the settings
// themselves are settingsStore's). The profile card and anything else call
// `openUserSettings`; the workspace mounts the dialog while it is open, so
// every opening starts afresh at the tab asked for.
import { create } from 'zustand';

/** The tabs of the user-settings dialog, as an opening may ask for them. */
export type SettingsTab = 'profile' | 'server' | 'audio' | 'app';

interface SettingsDialogState {
  /** The tab asked for at opening, or null while closed. */
  openTab: SettingsTab | null;
  /** Counts openings, so a second opening remounts the dialog. */
  opening: number;
  open: (tab?: SettingsTab) => void;
  close: () => void;
}

export const useSettingsDialogStore = create<SettingsDialogState>()((set) => ({
  openTab: null,
  opening: 0,
  open: (tab = 'audio') => set((state) => ({ openTab: tab, opening: state.opening + 1 })),
  close: () => set({ openTab: null }),
}));

export function openUserSettings(tab?: SettingsTab): void {
  useSettingsDialogStore.getState().open(tab);
}
