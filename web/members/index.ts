// What the rest of the client uses of the members screens.
export { MembersPanel, type MembersPanelProps } from './panel/MembersPanel';
export { MemberContextMenu, type MemberContextMenuProps } from './menu/MemberContextMenu';
export { MemberVolumeControl, parseVolumeInput, type MemberVolumeControlProps } from './volume/MemberVolumeControl';
export { SettingsModal, type SettingsModalProps } from './settings/SettingsModal';
export { UserSettingsHost } from './settings/UserSettingsHost';
export { openUserSettings, useSettingsDialogStore, type SettingsDialogState } from '../core/stores/settingsDialogStore';
export type { SettingsTab } from './settings/settingsTabs';
export { formatDateText, updateSummaryText } from './settings/updateSummary';
