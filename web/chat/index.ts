// What the rest of the client uses of realtime and chat.
export {
  joinChannel,
  joinConversation,
  joinServer,
  leaveChannel,
  leaveConversation,
  leaveServer,
  restartSignalR,
  sendConversationTyping,
  sendTyping,
  startSignalR,
  stopSignalR,
} from './realtime';
export { createTypingThrottle, typingSignalIntervalMs, type TypingThrottle } from './realtime';
export { NotificationLauncher, type NotificationLauncherProps } from './notifications';
export { ChatPanel, ConnectionBanner, TypingIndicator, chatPermissionsOf, type ChatPanelProps, type TypingIndicatorProps } from './panel';
export { MessageList, type MessageListProps } from './list/MessageList';
export { MessageRow, type MessageRowProps } from './message/MessageRow';
export { MessageMemberMenuSlot, type MessageMemberMenu, type MessageMemberMenuProps } from './message/memberMenuSlot';
export { MessageContent, type MessageContentProps } from './message/MessageContent';
export { LinkPreviewCard, type LinkPreviewCardProps } from './message/LinkPreviewCard';
export { useLinkPreview, type LinkPreviewOptions, type LinkPreviewState } from './message/useLinkPreview';
export { findPreviewableUrl, getLinkHost, isHttpUrl, splitLinks, trimLinkUrl, type LinkSegment } from './message/links';
export * from './mentions';
export * from './composer';
export * from './attachments';
export {
  ReactionTray,
  ReactionPicker,
  ReactionDetailsModal,
  ReactionDetailRow,
  applyOptimisticReaction,
  quickReactionEmojis,
  type CustomEmojiSource,
  type ReactionScope,
  type ReactionTrayHandle,
  type ReactionTrayProps,
} from './reactions';
export {
  MessageSearchPanel,
  PinsPanel,
  ReportMessageModal,
  normalizeSearchResponse,
  reportReasonMaxLength,
  sendReport,
  type ReportMessageModalProps,
  type SearchResult,
} from './tools';
