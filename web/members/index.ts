// What the rest of the client uses of the members screens.
export { MembersPanel, type MembersPanelProps } from './panel/MembersPanel';
export { MemberContextMenu, type MemberContextMenuProps } from './menu/MemberContextMenu';
export { MemberVolumeControl, parseVolumeInput, type MemberVolumeControlProps } from './volume/MemberVolumeControl';
