// The hub methods a client invokes: joining and leaving the groups of a
// server, a channel or a conversation (each join asks the access rules), the
// typing signals, and the ping.
import type { State, UserRecord } from '../records/state.js';
import type { HubAccess } from './access.js';
import { groupName } from './access.js';
import type { HubConnections, LiveConnection } from './connections.js';

/** A refusal the caller reads: its text goes into the completion's error. */
export class HubError extends Error {}

export type MethodHandler = (connection: LiveConnection, args: unknown[]) => unknown;

/** Who types, as both typing events name them. */
function typist(user: UserRecord) {
  return { userId: user.id, username: user.username, displayName: user.displayName };
}

function idArgument(method: string, args: unknown[]): string {
  if (args.length !== 1) throw new HubError(`Invocation provides ${args.length} argument(s) but target expects 1.`);
  const [id] = args;
  if (typeof id !== 'string' || id.trim() === '') throw new HubError(`${method} expects an id.`);
  return id;
}

const capitalised = (kind: string) => `${kind[0]!.toUpperCase()}${kind.slice(1)}`;

function joinMethod(kind: keyof typeof groupName, allowed: (userId: string, id: string) => boolean): MethodHandler {
  const method = `Join${capitalised(kind)}`;
  return (connection, args) => {
    const id = idArgument(method, args);
    if (!allowed(connection.user.id, id)) throw new HubError('You cannot join this group.');
    connection.groups.add(groupName[kind](id));
    return undefined;
  };
}

function leaveMethod(kind: keyof typeof groupName): MethodHandler {
  const method = `Leave${capitalised(kind)}`;
  return (connection, args) => {
    connection.groups.delete(groupName[kind](idArgument(method, args)));
    return undefined;
  };
}

/** The methods, reading the state and the access rules as they are at each call. */
export function groupMethods(connections: HubConnections, state: () => State, access: () => HubAccess): Record<string, MethodHandler> {
  return {
    JoinServer: joinMethod('server', (user, id) => access().mayJoinServer(state(), user, id)),
    LeaveServer: leaveMethod('server'),
    JoinChannel: joinMethod('channel', (user, id) => access().mayJoinChannel(state(), user, id)),
    LeaveChannel: leaveMethod('channel'),
    JoinConversation: joinMethod('conversation', (user, id) => access().mayJoinConversation(state(), user, id)),
    LeaveConversation: leaveMethod('conversation'),
    StartTyping: (connection, args) => {
      const channelId = idArgument('StartTyping', args);
      if (!access().mayJoinChannel(state(), connection.user.id, channelId)) throw new HubError('You cannot type in this channel.');
      connections.emitToOthers(connection, groupName.channel(channelId), 'TypingStarted', { channelId, ...typist(connection.user) });
      return undefined;
    },
    StartConversationTyping: (connection, args) => {
      const conversationId = idArgument('StartConversationTyping', args);
      if (!access().mayJoinConversation(state(), connection.user.id, conversationId)) throw new HubError('You cannot type in this conversation.');
      connections.emitToOthers(connection, groupName.conversation(conversationId), 'ConversationTypingStarted', { conversationId, ...typist(connection.user) });
      return undefined;
    },
    Ping: (_connection, args) => {
      if (args.length !== 0) throw new HubError(`Invocation provides ${args.length} argument(s) but target expects 0.`);
      return undefined;
    },
  };
}
