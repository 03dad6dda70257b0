import type { IncomingHttpHeaders, IncomingMessage } from 'node:http';
import type { Duplex } from 'node:stream';
import type { ServiceCore } from '../core.js';
import type { Reply } from '../http.js';
import type { HubAccess } from './access.js';
import { stateAccess } from './access.js';
import { closeMessage } from './protocol.js';
import { leaveLostGroups } from './lostGroups.js';
import { groupMethods } from './groupMethods.js';
import type { Audience, ConnectionInfo, LiveConnection } from './connections.js';
import { HubConnections } from './connections.js';
import type { InvocationEntry, InvocationFault } from './invocationFaults.js';
import { InvocationFaults, InvocationLog } from './invocationFaults.js';
import { HubSockets } from './hubSockets.js';

export type { Audience } from './connections.js';
export type { InvocationFault } from './invocationFaults.js';

export interface ChatHubOptions {
  /** How often the hub sends a ping record; the client gives up after 30 s of silence. */
  keepAliveIntervalMs?: number;
  /** A client that sends nothing for this long is dropped. */
  clientTimeoutMs?: number;
  /** A socket that sends no handshake within this time is closed. */
  handshakeTimeoutMs?: number;
  /** A negotiated connection token is good this long (real time) for one socket. */
  negotiationTtlMs?: number;
  access?: Partial<HubAccess>;
}

interface DropSelector {
  all?: boolean;
  userId?: string;
  connectionId?: string;
}

export interface DropOptions {
  /** `abort` cuts the socket (the client reconnects); `close` sends a close record first. */
  mode?: 'abort' | 'close';
  error?: string;
  allowReconnect?: boolean;
}

/**
 * The realtime hub at /hubs/chat: the connections and their groups, the
 * events sent to them, and the test controls (drop, faults, logs). The wire
 * side (negotiate and the WebSocket protocol), the client methods, the
 * invocation faults and what an access change takes away each live in their
 * own module.
 */
export class ChatHub {
  private readonly connections = new HubConnections();
  private readonly log = new InvocationLog();
  private readonly faults = new InvocationFaults();
  private access: HubAccess;
  private readonly sockets: HubSockets;

  constructor(
    private readonly core: ServiceCore,
    options: ChatHubOptions = {},
  ) {
    this.access = { ...stateAccess, ...options.access };
    const timings = {
      keepAliveIntervalMs: options.keepAliveIntervalMs ?? 15_000,
      clientTimeoutMs: options.clientTimeoutMs ?? 30_000,
      handshakeTimeoutMs: options.handshakeTimeoutMs ?? 15_000,
      negotiationTtlMs: options.negotiationTtlMs ?? 60_000,
    };
    const methods = groupMethods(
      this.connections,
      () => this.core.state,
      () => this.access,
    );
    this.sockets = new HubSockets(core, timings, this.connections, this.log, this.faults, methods);
  }

  /** Replaces some of the membership rules (tests). */
  setAccess(access: Partial<HubAccess>): void {
    this.access = { ...this.access, ...access };
  }

  handlesPath(path: string): boolean {
    return this.sockets.handlesPath(path);
  }

  /** The answer to a plain HTTP request under /hubs/chat (the WebSocket upgrade comes separately). */
  answerHttp(request: { method: string; path: string; query: URLSearchParams; headers: IncomingHttpHeaders }): Reply {
    return this.sockets.answerHttp(request);
  }

  /** Takes over an HTTP upgrade; returns false when the path is not the hub's. */
  handleUpgrade(req: IncomingMessage, socket: Duplex, head: Buffer): boolean {
    return this.sockets.handleUpgrade(req, socket, head);
  }

  /**
   * Takes every connection out of the server and channel groups it may no
   * longer join. A kick, a ban or a change of rules, roles or members can take
   * a server or a channel away, so the service runs this after each such
   * change, before it answers.
   */
  leaveLostGroups(): void {
    leaveLostGroups(this.connections.open(), this.core.state, this.access);
  }

  private closed(connection: LiveConnection): void {
    this.connections.closed(connection, this.core.clock.nowMs());
  }

  // -------------------------------------------------------------------------
  // Events

  /** Sends a server event to the audience's open connections; returns how many got it. */
  emit(target: string, payload: unknown, audience: Audience): number {
    return this.connections.emit(target, payload, audience, this.core.state, this.access);
  }

  // -------------------------------------------------------------------------
  // Test controls

  /** Ends the selected open connections; returns how many. */
  drop(selector: DropSelector, options: DropOptions = {}): number {
    const chosen = this.connections.open().filter(
      (connection) =>
        selector.all === true ||
        (selector.userId !== undefined && connection.user.id === selector.userId) ||
        (selector.connectionId !== undefined && connection.id === selector.connectionId),
    );
    for (const connection of chosen) {
      if (options.mode === 'close') {
        this.connections.send(connection, closeMessage({ error: options.error, allowReconnect: options.allowReconnect }));
        connection.socket.close(1000);
      } else {
        connection.socket.terminate();
      }
      // The socket's own close event comes later; the hub forgets the connection now.
      this.closed(connection);
    }
    return chosen.length;
  }

  connectionList(options: { includeClosed?: boolean; userId?: string } = {}): ConnectionInfo[] {
    return this.connections.list(options);
  }

  invocations(filter: { connectionId?: string; userId?: string; method?: string } = {}): InvocationEntry[] {
    return this.log.list(filter);
  }

  clearInvocations(): void {
    this.log.clear();
  }

  failNext(fault: InvocationFault): number {
    return this.faults.add(fault);
  }

  /** Lets held invocations run: those of one fault, or all. Returns how many. */
  release(faultId?: number): number {
    return this.faults.release(faultId);
  }

  heldCount(): number {
    return this.faults.heldCount();
  }

  clearFaults(): void {
    this.faults.clear();
  }

  /** Cuts every connection and forgets logs, faults and negotiations. */
  reset(): void {
    this.drop({ all: true });
    this.release();
    this.connections.forget();
    this.sockets.forgetNegotiations();
    this.faults.clear();
    this.log.clear();
  }

  close(): void {
    this.reset();
    this.sockets.close();
  }
}
