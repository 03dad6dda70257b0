// What the rest of the client uses of the members screens.
export { MembersPanel } from './panel/MembersPanel';
export { MemberVolumeControl } from './volume/MemberVolumeControl';
export { MenuSubmenu } from './menu/MenuSubmenu';
