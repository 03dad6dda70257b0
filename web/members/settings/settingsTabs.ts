import type { SettingsTab } from '../../core/stores/settingsDialogStore';

export type { SettingsTab };

export const defaultSettingsTab: SettingsTab = 'audio';

/** The server tab exists only while a server is active; without one it is the profile tab. */
export function availableTab(tab: SettingsTab, hasActiveServer: boolean): SettingsTab {
  return tab === 'server' && !hasActiveServer ? 'profile' : tab;
}

export function navigationTabs(hasActiveServer: boolean): SettingsTab[] {
  return hasActiveServer ? ['profile', 'server', 'audio', 'app'] : ['profile', 'audio', 'app'];
}
