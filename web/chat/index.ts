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
export { ChatPanel, type ChatPanelProps } from './panel/ChatPanel';
