// Late-bound operations of other parts of the client that the core must call
// (leave or join voice, stop or restart the hub, reload the page). The owners plug
// their real implementations in when they load; until then the defaults do
// nothing, except the page reload. Tests replace them the same way.

interface LateBoundServices {
  /** Leaves the active voice session, with its leave sound. */
  leaveVoiceChannel: () => Promise<void>;
  /** Tears the hub connection down and forgets its groups. */
  stopSignalR: () => Promise<void>;
  /** Reconnects the hub with a fresh token, keeping its groups. */
  restartSignalR: () => Promise<void>;
  /** Starts the page over, so every store begins empty. */
  reloadPage: () => void;
  /** Joins a voice channel's room; failures inside the join are handled by the voice engine. */
  joinVoiceChannel: (channelId: string) => Promise<void>;
  /** Joins a conversation call. */
  joinConversationVoice: (conversationId: string) => Promise<void>;
  /** Follows a server mute of the user in the voice room they sit in. */
  syncServerVoiceMuteState: (serverId: string, isMuted: boolean) => Promise<void>;
  /** Reloads who is in a conversation call; never rejects. */
  refreshConversationVoiceParticipants: (conversationId: string) => Promise<void>;
  /** The voice room to resume after a reload, or null. */
  readVoiceResume: () => VoiceResumeEntry | null;
  /** Keeps the push-to-talk shortcut registered; gives the function that releases it. */
  registerPushToTalk: () => Promise<() => void>;
  /** Rings the other members of a conversation; failures reach the caller. */
  pingConversationVoice: (conversationId: string) => Promise<void>;
  /** Leaves the conversation call the user is in. */
  leaveConversationVoice: () => Promise<void>;
}

/** The voice room the page was in before it reloaded. */
export interface VoiceResumeEntry {
  scope: 'channel' | 'conversation';
  roomId: string;
  serverId: string | null;
}

const defaults: LateBoundServices = {
  leaveVoiceChannel: async () => {},
  stopSignalR: async () => {},
  restartSignalR: async () => {},
  reloadPage: () => {
    window.location.reload();
  },
  joinVoiceChannel: async () => {},
  joinConversationVoice: async () => {},
  syncServerVoiceMuteState: async () => {},
  refreshConversationVoiceParticipants: async () => {},
  readVoiceResume: () => null,
  registerPushToTalk: async () => () => {},
  pingConversationVoice: async () => {},
  leaveConversationVoice: async () => {},
};

const current: LateBoundServices = { ...defaults };

/** Plugs in implementations; the returned function puts the previous ones back. */
export function bindServices(implementations: Partial<LateBoundServices>): () => void {
  const previous = { ...current };
  Object.assign(current, implementations);
  return () => {
    Object.assign(current, previous);
  };
}

export function leaveVoiceChannel(): Promise<void> {
  return current.leaveVoiceChannel();
}

export function stopSignalR(): Promise<void> {
  return current.stopSignalR();
}

export function restartSignalR(): Promise<void> {
  return current.restartSignalR();
}

export function reloadPage(): void {
  current.reloadPage();
}

export function joinVoiceChannel(channelId: string): Promise<void> {
  return current.joinVoiceChannel(channelId);
}

export function joinConversationVoice(conversationId: string): Promise<void> {
  return current.joinConversationVoice(conversationId);
}

export function syncServerVoiceMuteState(serverId: string, isMuted: boolean): Promise<void> {
  return current.syncServerVoiceMuteState(serverId, isMuted);
}

export function refreshConversationVoiceParticipants(conversationId: string): Promise<void> {
  return current.refreshConversationVoiceParticipants(conversationId);
}

export function readVoiceResume(): VoiceResumeEntry | null {
  return current.readVoiceResume();
}

export function registerPushToTalk(): Promise<() => void> {
  return current.registerPushToTalk();
}

export function pingConversationVoice(conversationId: string): Promise<void> {
  return current.pingConversationVoice(conversationId);
}

export function leaveConversationVoice(): Promise<void> {
  return current.leaveConversationVoice();
}

/**
 * Asks the hub for a server's group. The hub manager loads with the signed-in
 * screens; a launch action or a notification click that comes sooner loads it
 * here, so the wish is kept rather than lost.
 */
export function joinServerLater(serverId: string, options: { session?: number } = {}): Promise<void> {
  return import('../chat/realtime/hubConnection').then((hub) => hub.joinServer(serverId, options));
}
