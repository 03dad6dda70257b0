// The web client's shared stores. Components select slices; the hub handlers
// and screens call the actions.
export type { IdMap } from './collections';
export {
  firstTextChannelId,
  initialServerFields,
  mergeDirectoryMembers,
  useServerStore,
  type MemberDirectoryState,
  type MemberProfileChanges,
  type ServerState,
  type ServerStoreFields,
} from './serverStore';
export {
  initialChannelMessageFields,
  sameJumpTarget,
  useChannelMessageStore,
  type ChannelMessageState,
  type ChannelMessageStoreFields,
  type JumpTarget,
} from './channelMessageStore';
export type { AuthorProfileChanges } from './messageLists';
export {
  initialConversationFields,
  useConversationStore,
  type ConversationState,
  type ConversationStoreFields,
} from './conversationStore';
export { fetchServerBundle, loadServerBundle, refetchVoiceOccupancy, toVoiceStateSnapshot, type ServerBundle } from './loadServerBundle';
export {
  emptyFriendsOverview,
  initialFriendsFields,
  useFriendsStore,
  type FriendProfileChanges,
  type FriendsState,
  type FriendsStoreFields,
} from './friendsStore';
export {
  defaultScreenSharePreferences,
  initialVoiceFields,
  useVoiceStore,
  type ConnectionQuality,
  type ScreenShareInfo,
  type ScreenSharePreferences,
  type VoiceParticipantProfile,
  type VoiceScope,
  type VoiceState,
  type VoiceStoreFields,
} from './voiceStore';
export {
  applyReadStateSnapshot,
  initialReadStateFields,
  useReadStateStore,
  type ReadState,
  type ReadStateMarkers,
  type ReadStateStoreFields,
} from './readStateStore';
export {
  initialRealtimeFields,
  isRealtimeOffline,
  useRealtimeStore,
  type RealtimeState,
  type RealtimeStatus,
  type TypingEntry,
} from './realtimeStore';
export {
  decrementCount,
  dropZeroCounts,
  initialNotificationFields,
  sortNotifications,
  useNotificationStore,
  type NotificationCenterSnapshot,
  type NotificationCountsSnapshot,
  type NotificationState,
  type NotificationStoreFields,
} from './notificationStore';
export { toast, toastLifetimeMs, useToastStore, type Toast, type ToastState, type ToastType } from './toastStore';
export {
  applyPresencePreference,
  effectivePresence,
  isPresence,
  normalizePresence,
  presenceAppearance,
  presencePreferenceKey,
  readPresencePreference,
  usePresenceStore,
  writePresencePreference,
  type PresenceAppearance,
  type PresenceState,
} from './presence';
export {
  initialWorkspaceFields,
  useWorkspaceStore,
  type DirectContact,
  type Workspace,
  type WorkspaceState,
  type WorkspaceStoreFields,
} from './workspaceStore';
export {
  useMemberPopoutStore,
  type AnchorRect,
  type MemberPopoutRequest,
  type MemberPopoutSource,
  type MemberPopoutState,
} from './memberPopoutStore';
export { useProfileModalStore, type ProfileModalRequest, type ProfileModalState } from './profileModalStore';
export { useExternalLinkStore, type ExternalLinkState, type PendingLink } from './externalLinkStore';
export {
  forgetFirstRequests,
  keepFirstChannelPageFor,
  startFirstRequests,
  takeFirstChannelPage,
  takeFirstRequest,
  takeFirstServerBundle,
  type EarlyChannelPage,
  type FirstRequestName,
} from './firstRequests';
