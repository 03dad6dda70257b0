import { socialOf } from '../records/socialState.js';
import type { State } from '../records/state.js';
import { maySeeChannel } from '../access/channelAccess.js';
import { memberOf } from '../records/state.js';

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

/** What the service allows: servers the user belongs to, the channels they may see there, their conversations. */
export const stateAccess: HubAccess = {
  mayJoinServer: (state, userId, serverId) => state.servers.has(serverId) && memberOf(state, serverId, userId) !== undefined,
  mayJoinChannel: (state, userId, channelId) => {
    const channel = state.channels.get(channelId);
    return !!channel && maySeeChannel(state, channel, userId);
  },
  mayJoinConversation: (state, userId, conversationId) =>
    socialOf(state).conversations.get(conversationId)?.memberIds.includes(userId) ?? false,
};
