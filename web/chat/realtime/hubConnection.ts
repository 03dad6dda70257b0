// The page's hub connection, put together from one module per concern.
import { bindServices } from '../../core/services';
import { restartSignalR, stopSignalR } from './hubLifecycle';

export { reconnectDelaysMs, reconnectPolicy, isUnauthorizedError } from './hubRetries';
export { buildHubConnection, setHubConnectionFactory, type HubConnectionFactory, type HubConnectionLike } from './hubTransport';
export { hasSession } from './hubState';
export { getStoredUserId, publishPresencePreference, setOwnMemberStatus } from './hubPresence';
export { pingIntervalMs } from './hubLatency';
export { restartSignalR, startSignalR, stopSignalR } from './hubLifecycle';
export {
  joinChannel,
  joinConversation,
  joinServer,
  leaveChannel,
  leaveConversation,
  leaveServer,
  type GroupWishOptions,
} from './groupWishes';
export { sendConversationTyping, sendTyping, trackTyping, typingEntryLifetimeMs } from './hubTyping';

// The session stops the hub at log-out and restarts it after a renewal that asks for it.
bindServices({ stopSignalR, restartSignalR });
