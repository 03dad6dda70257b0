// What the rest of the client uses of realtime and chat.
export {
  joinConversation,
  joinServer,
  leaveChannel,
  leaveConversation,
  leaveServer,
  sendConversationTyping,
  startSignalR,
  stopSignalR,
} from './realtime';
export { TypingIndicator } from './panel';
export { MessageContent } from './message/MessageContent';
export { LinkPreviewCard } from './message/LinkPreviewCard';
export { useLinkPreview, type LinkPreviewState } from './message/useLinkPreview';
export * from './mentions';
export * from './composer';
export { ReactionTray } from './reactions';
export { ReportMessageModal, sendReport } from './tools';
