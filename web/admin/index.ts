// What the rest of the client uses of server administration, and the shared
// pieces the administration and member screens build on.
export { ServerDock, type ServerDockProps } from './dock/ServerDock';
export { EmptyServerShell } from './create/EmptyServerShell';
export { ChannelSidebar, type ChannelSidebarProps } from './sidebar/ChannelSidebar';
export { CreateServerModal, serverNameMaxLength, type CreateServerModalProps } from './create/CreateServerModal';
export { ServerExitDialog, deleteConfirmationMatches, type ServerExitDialogProps } from './exit/ServerExitDialog';
export { exitServer, type ServerExitOutcome } from './exit/exitServer';
export { ServerSettingsModal, type ServerSettingsModalProps } from './settings/ServerSettingsModal';
export { buildInviteLink, extractInviteCode, formatInviteLifetime, hasUseLimit, inviteBodies } from './invites/inviteLinks';
export {
  isServerOwner,
  serverExitMode,
  serverSettingsAccess,
  type ServerExitMode,
  type ServerSettingsAccess,
  type ServerSettingsTab,
} from './permissions';
export { dragThresholdPx, usePointerDrag, type DragPoint, type PointerDrag, type PointerDragOptions } from './shared/usePointerDrag';
export { useFloatingDismiss, type FloatingDismissOptions } from '../core/ui/useFloatingDismiss';
export { createRequestGuard, useLatestRequest, type RequestGuard } from './shared/useLatestRequest';
export { InviteModal, type InviteModalProps } from './invites/InviteModal';
export { useCopyMark, writeToClipboard, copiedMarkMs, type CopyMark } from './invites/useCopyMark';
export { formatInviteDate, inviteDateOptions, inviteUseLimit } from './invites/inviteFormat';
export { normalizeOverrideRow, permissionGroups, togglePermissionState, type PermissionGroup, type PermissionSide } from './overrides/overrideRules';
