import type { State } from '../state.js';
import { memberOf } from '../state.js';

/** Hub group names: one per server, text channel and conversation. */
export const groupName = {
  server: (id: string) => `server:${id}`,
  channel: (id: string) => `channel:${id}`,
  conversation: (id: string) => `conversation:${id}`,
};

/** Which groups a user may join; the hub asks on every join. */
export interface HubAccess {
  mayJoinServer(state: State, userId: string, serverId: string): boolean;
  mayJoinChannel(state: State, userId: string, channelId: string): boolean;
  mayJoinConversation(state: State, userId: string, conversationId: string): boolean;
}

interface ConversationLike {
  memberIds?: unknown;
  members?: unknown;
}

/**
 * The member ids of a conversation, read from the state's `conversations` map
 * when it has one (conversations join the state with the social routes); null
 * when the conversation is unknown.
 */
export function conversationMemberIds(state: State, conversationId: string): string[] | null {
  const conversations = (state as State & { conversations?: unknown }).conversations;
  if (!(conversations instanceof Map)) return null;
  const record = conversations.get(conversationId) as ConversationLike | undefined;
  if (!record) return null;
  if (Array.isArray(record.memberIds)) return record.memberIds.filter((id): id is string => typeof id === 'string');
  if (Array.isArray(record.members)) {
    return record.members
      .map((member: unknown) => (typeof member === 'object' && member !== null ? (member as { userId?: unknown }).userId : member))
      .filter((id): id is string => typeof id === 'string');
  }
  return null;
}

/** What the service allows: servers the user belongs to, their channels, their conversations. */
export const stateAccess: HubAccess = {
  mayJoinServer: (state, userId, serverId) => state.servers.has(serverId) && memberOf(state, serverId, userId) !== undefined,
  mayJoinChannel: (state, userId, channelId) => {
    const channel = state.channels.get(channelId);
    return channel !== undefined && memberOf(state, channel.serverId, userId) !== undefined;
  },
  mayJoinConversation: (state, userId, conversationId) =>
    conversationMemberIds(state, conversationId)?.includes(userId) ?? false,
};
