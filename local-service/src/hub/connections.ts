// The hub's live connections and the groups they are in: who an event
// reaches, and what a closed connection leaves behind (nothing but its record).
import WebSocket from 'ws';
import type { State, UserRecord } from '../records/state.js';
import type { HubAccess } from './access.js';
import { groupName } from './access.js';
import { event, formatRecord } from './protocol.js';

/** Who receives an emitted event. `except` leaves one connection out. */
export type Audience = (
  | { all: true }
  | { userId: string }
  | { connectionId: string }
  | { group: string }
  | { serverId: string }
  | { channelId: string }
  | { conversationId: string }
  | { channelViewers: string }
) & { except?: string };

export interface ConnectionInfo {
  connectionId: string;
  userId: string;
  open: boolean;
  groups: string[];
  openedAt: number;
  closedAt: number | null;
}

export interface LiveConnection {
  id: string;
  user: UserRecord;
  socket: WebSocket;
  groups: Set<string>;
  handshaken: boolean;
  pendingText: string;
  open: boolean;
  openedAt: number;
  closedAt: number | null;
  lastSeenMs: number;
  timers: NodeJS.Timeout[];
  /** Invocations of one connection run one after another, as on the real hub. */
  queue: Promise<void>;
}

export class HubConnections {
  private readonly all = new Map<string, LiveConnection>();

  add(connection: LiveConnection): void {
    this.all.set(connection.id, connection);
  }

  open(): LiveConnection[] {
    return [...this.all.values()].filter((connection) => connection.open);
  }

  /** Marks the connection closed: out of every group, its timers stopped. */
  closed(connection: LiveConnection, nowMs: number): void {
    if (!connection.open) return;
    connection.open = false;
    connection.closedAt = nowMs;
    connection.groups.clear();
    for (const timer of connection.timers) clearTimeout(timer);
    connection.timers = [];
  }

  send(connection: LiveConnection, message: object): boolean {
    if (!connection.open || connection.socket.readyState !== WebSocket.OPEN) return false;
    connection.socket.send(formatRecord(message));
    return true;
  }

  /** Sends a server event to the audience's open connections; returns how many got it. */
  emit(target: string, payload: unknown, audience: Audience, state: State, access: HubAccess): number {
    let delivered = 0;
    for (const connection of this.audienceOf(audience, state, access)) {
      if (connection.id === audience.except || !connection.handshaken) continue;
      const body = typeof payload === 'function' ? (payload as (userId: string) => unknown)(connection.user.id) : payload;
      if (this.send(connection, event(target, body))) delivered += 1;
    }
    return delivered;
  }

  /** To a group, leaving out every connection of the sender (their own typing is not news to them). */
  emitToOthers(sender: LiveConnection, group: string, target: string, payload: unknown): void {
    for (const connection of this.open()) {
      if (connection.user.id === sender.user.id || !connection.groups.has(group) || !connection.handshaken) continue;
      this.send(connection, event(target, payload));
    }
  }

  private audienceOf(audience: Audience, state: State, access: HubAccess): LiveConnection[] {
    const open = this.open();
    if ('all' in audience) return open;
    if ('userId' in audience) return open.filter((connection) => connection.user.id === audience.userId);
    if ('connectionId' in audience) return open.filter((connection) => connection.id === audience.connectionId);
    if ('channelViewers' in audience) {
      const channelId = audience.channelViewers;
      const serverId = state.channels.get(channelId)?.serverId;
      return open.filter(
        (connection) =>
          connection.groups.has(groupName.channel(channelId)) ||
          (serverId !== undefined && connection.groups.has(groupName.server(serverId)) && access.mayJoinChannel(state, connection.user.id, channelId)),
      );
    }
    const group =
      'group' in audience
        ? audience.group
        : 'serverId' in audience
          ? groupName.server(audience.serverId)
          : 'channelId' in audience
            ? groupName.channel(audience.channelId)
            : groupName.conversation(audience.conversationId);
    return open.filter((connection) => connection.groups.has(group));
  }

  list(options: { includeClosed?: boolean; userId?: string } = {}): ConnectionInfo[] {
    return [...this.all.values()]
      .filter((connection) => (options.includeClosed || connection.open) && (!options.userId || connection.user.id === options.userId))
      .map((connection) => ({
        connectionId: connection.id,
        userId: connection.user.id,
        open: connection.open,
        groups: [...connection.groups],
        openedAt: connection.openedAt,
        closedAt: connection.closedAt,
      }));
  }

  forget(): void {
    this.all.clear();
  }
}
