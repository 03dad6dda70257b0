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
  trackTyping,
} from './hubConnection';
export { hubEventHandlers, registerHubHandlers, type HubEventHandler } from './hubHandlers';
export { createTypingThrottle, typingSignalIntervalMs, type TypingThrottle } from './typingThrottle';
