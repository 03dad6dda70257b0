import { randomBytes, randomUUID } from 'node:crypto';
import type { IncomingHttpHeaders, IncomingMessage } from 'node:http';
import type { Duplex } from 'node:stream';
import WebSocket from 'ws';
import type { WebSocketServer } from 'ws';
import type { ServiceCore } from '../core.js';
import { ApiError, splitUrl } from '../http.js';
import type { Reply } from '../http.js';
import { platformBanError } from '../sessions.js';
import type { UserRecord } from '../state.js';
import type { HubAccess } from './access.js';
import { groupName, stateAccess } from './access.js';
import {
  checkHandshake,
  closeMessage,
  completion,
  event,
  formatRecord,
  invalidRecordClose,
  maxMessageBytes,
  MessageType,
  pingMessage,
  readClientRecord,
  recordSeparator,
  splitRecords,
} from './protocol.js';
import type { ClientMessage, InvocationMessage } from './protocol.js';

export const hubPath = '/hubs/chat';
export const negotiatePath = `${hubPath}/negotiate`;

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

export interface DropSelector {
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

/** A one-shot fault for the next matching invocation(s). */
export interface InvocationFault {
  method: string;
  userId?: string;
  /** Complete with this error instead of running the method. */
  error?: string;
  /** Wait this long before running (or failing) the method. */
  delayMs?: number;
  /** Hold the invocation until `release` names this fault (or releases all). */
  hold?: boolean;
  count?: number;
}

export interface InvocationEntry {
  seq: number;
  /** Service time (ms) when the invocation arrived. */
  at: number;
  connectionId: string;
  userId: string;
  method: string;
  arguments: unknown[];
  invocationId: string | null;
  outcome: 'pending' | 'ok' | 'error';
  error: string | null;
}

export interface ConnectionInfo {
  connectionId: string;
  userId: string;
  open: boolean;
  groups: string[];
  openedAt: number;
  closedAt: number | null;
}

interface Negotiation {
  connectionId: string;
  userId: string;
  expiresAtMs: number;
}

interface PendingFault extends InvocationFault {
  id: number;
  remaining: number;
}

interface HeldInvocation {
  faultId: number;
  release: () => void;
}

class HubError extends Error {}

// Both ws 7 (what the workspace installs) and ws 8 hang the server class on the default export.
const WebSocketServerClass = (WebSocket as unknown as { Server: new (options: WebSocket.ServerOptions) => WebSocketServer }).Server;

const failurePrefix = (method: string) => `Failed to invoke '${method}' due to an error on the server.`;

/** Who types, as both typing events name them. */
function typist(user: UserRecord) {
  return { userId: user.id, username: user.username, displayName: user.displayName };
}

interface LiveConnection {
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

type MethodHandler = (connection: LiveConnection, args: unknown[]) => unknown;

/**
 * The realtime hub at /hubs/chat: negotiate with a bearer check, WebSocket with
 * the JSON hub protocol, the client methods, group membership and the test
 * controls (emit, drop, faults, logs).
 */
export class ChatHub {
  // Frames up to a few records beyond the record limit reach the hub, which closes with a protocol error;
  // anything far larger is cut by the socket itself.
  private readonly server = new WebSocketServerClass({ noServer: true, maxPayload: 16 * maxMessageBytes });
  private readonly negotiations = new Map<string, Negotiation>();
  private readonly connections = new Map<string, LiveConnection>();
  private readonly log: InvocationEntry[] = [];
  private faults: PendingFault[] = [];
  private held: HeldInvocation[] = [];
  private seq = 0;
  private nextFaultId = 1;
  private readonly options: Required<Omit<ChatHubOptions, 'access'>>;
  private access: HubAccess;
  private readonly methods: Record<string, MethodHandler>;

  constructor(
    private readonly core: ServiceCore,
    options: ChatHubOptions = {},
  ) {
    this.options = {
      keepAliveIntervalMs: options.keepAliveIntervalMs ?? 15_000,
      clientTimeoutMs: options.clientTimeoutMs ?? 30_000,
      handshakeTimeoutMs: options.handshakeTimeoutMs ?? 15_000,
      negotiationTtlMs: options.negotiationTtlMs ?? 60_000,
    };
    this.access = { ...stateAccess, ...options.access };
    this.methods = {
      JoinServer: this.joinMethod('server', (user, id) => this.access.mayJoinServer(this.core.state, user, id)),
      LeaveServer: this.leaveMethod('server'),
      JoinChannel: this.joinMethod('channel', (user, id) => this.access.mayJoinChannel(this.core.state, user, id)),
      LeaveChannel: this.leaveMethod('channel'),
      JoinConversation: this.joinMethod('conversation', (user, id) =>
        this.access.mayJoinConversation(this.core.state, user, id),
      ),
      LeaveConversation: this.leaveMethod('conversation'),
      StartTyping: (connection, args) => {
        const channelId = this.idArgument('StartTyping', args);
        if (!this.access.mayJoinChannel(this.core.state, connection.user.id, channelId)) throw new HubError('You cannot type in this channel.');
        this.emitToOthers(connection, groupName.channel(channelId), 'TypingStarted', { channelId, ...typist(connection.user) });
        return undefined;
      },
      StartConversationTyping: (connection, args) => {
        const conversationId = this.idArgument('StartConversationTyping', args);
        if (!this.access.mayJoinConversation(this.core.state, connection.user.id, conversationId)) {
          throw new HubError('You cannot type in this conversation.');
        }
        this.emitToOthers(connection, groupName.conversation(conversationId), 'ConversationTypingStarted', { conversationId, ...typist(connection.user) });
        return undefined;
      },
      Ping: (_connection, args) => {
        if (args.length !== 0) throw new HubError(`Invocation provides ${args.length} argument(s) but target expects 0.`);
        return undefined;
      },
    };
  }

  /** Replaces some of the membership rules (tests). */
  setAccess(access: Partial<HubAccess>): void {
    this.access = { ...this.access, ...access };
  }

  // -------------------------------------------------------------------------
  // HTTP: negotiate

  handlesPath(path: string): boolean {
    return path === hubPath || path.startsWith(`${hubPath}/`);
  }

  /** The answer to a plain HTTP request under /hubs/chat (the WebSocket upgrade comes separately). */
  answerHttp(request: { method: string; path: string; query: URLSearchParams; headers: IncomingHttpHeaders }): Reply {
    try {
      if (request.path === negotiatePath) {
        if (request.method !== 'POST') throw new ApiError(405, 'method_not_allowed', 'Method not allowed.');
        return this.negotiate(request.query, request.headers);
      }
      if (request.path === hubPath) {
        // Only WebSockets are offered; this is a long-polling or event-stream attempt.
        throw new ApiError(400, 'hub.transport_not_supported', 'Only the WebSockets transport is available.');
      }
      throw new ApiError(404, 'route_not_found', 'Not found.');
    } catch (error) {
      if (error instanceof ApiError) {
        const headers: Record<string, string> = error.status === 401 ? { 'WWW-Authenticate': 'Bearer' } : {};
        return { status: error.status, body: error.toBody(), headers };
      }
      throw error;
    }
  }

  private negotiate(query: URLSearchParams, headers: IncomingHttpHeaders): Reply {
    const user = this.core.sessions.authenticate(headers.authorization);
    const ban = platformBanError(this.core.state, user.id);
    if (ban) throw ban;
    this.forgetStaleNegotiations();
    const version = query.get('negotiateVersion') === '1' ? 1 : 0;
    const connectionId = randomUUID();
    const connectionToken = version === 1 ? randomBytes(16).toString('base64url') : connectionId;
    this.negotiations.set(connectionToken, {
      connectionId,
      userId: user.id,
      expiresAtMs: Date.now() + this.options.negotiationTtlMs,
    });
    const body: Record<string, unknown> = {
      negotiateVersion: version,
      connectionId,
      availableTransports: [{ transport: 'WebSockets', transferFormats: ['Text', 'Binary'] }],
    };
    if (version === 1) body.connectionToken = connectionToken;
    return { status: 200, body };
  }

  private forgetStaleNegotiations(): void {
    const now = Date.now();
    for (const [token, negotiation] of this.negotiations) {
      if (negotiation.expiresAtMs <= now) this.negotiations.delete(token);
    }
  }

  // -------------------------------------------------------------------------
  // WebSocket

  /** Takes over an HTTP upgrade; returns false when the path is not the hub's. */
  handleUpgrade(req: IncomingMessage, socket: Duplex, head: Buffer): boolean {
    const { path, query } = splitUrl(req);
    if (path !== hubPath) return false;
    void this.upgrade(req, socket, head, query);
    return true;
  }

  private async upgrade(req: IncomingMessage, socket: Duplex, head: Buffer, query: URLSearchParams): Promise<void> {
    const loggedQuery = Object.fromEntries(query);
    // The token travels in the query in browsers; it stays out of the log.
    if ('access_token' in loggedQuery) loggedQuery.access_token = '[redacted]';
    const entry = this.core.log.arrived(req, { at: this.core.clock.nowMs(), method: 'GET', path: hubPath, query: loggedQuery, route: hubPath });
    const refuse = (status: number, text: string) => {
      entry.status = status;
      socket.end(`HTTP/1.1 ${status} ${text}\r\nConnection: close\r\nContent-Length: 0\r\n\r\n`);
      socket.destroy();
    };

    const rule = this.core.failures.take('GET', hubPath);
    if (rule) {
      entry.injected = true;
      if (rule.delayMs) await new Promise((resolve) => setTimeout(resolve, rule.delayMs));
      if (rule.drop) {
        socket.destroy();
        return;
      }
      if (rule.status !== undefined) {
        refuse(rule.status, 'Injected');
        return;
      }
    }

    const token = query.get('id') ?? '';
    const negotiation = this.negotiations.get(token);
    this.negotiations.delete(token);
    if (!negotiation || negotiation.expiresAtMs <= Date.now()) {
      refuse(404, 'Not Found');
      return;
    }
    const accessToken = query.get('access_token');
    let user: UserRecord;
    try {
      user = this.core.sessions.authenticate(accessToken ? `Bearer ${accessToken}` : req.headers.authorization);
    } catch {
      refuse(401, 'Unauthorized');
      return;
    }
    if (user.id !== negotiation.userId) {
      refuse(401, 'Unauthorized');
      return;
    }
    this.server.handleUpgrade(req, socket, head, (ws: WebSocket) => {
      entry.status = 101;
      this.accept(ws, negotiation.connectionId, user);
    });
  }

  private accept(socket: WebSocket, connectionId: string, user: UserRecord): void {
    const now = this.core.clock.nowMs();
    const connection: LiveConnection = {
      id: connectionId,
      user,
      socket,
      groups: new Set(),
      handshaken: false,
      pendingText: '',
      open: true,
      openedAt: now,
      closedAt: null,
      lastSeenMs: Date.now(),
      timers: [],
      queue: Promise.resolve(),
    };
    this.connections.set(connectionId, connection);

    const handshakeTimer = setTimeout(() => {
      if (!connection.handshaken) socket.close(1002, 'Handshake timed out.');
    }, this.options.handshakeTimeoutMs);
    const keepAlive = setInterval(() => {
      if (!connection.handshaken) return;
      if (Date.now() - connection.lastSeenMs > this.options.clientTimeoutMs) {
        socket.terminate();
        return;
      }
      this.sendRecord(connection, pingMessage);
    }, this.options.keepAliveIntervalMs);
    for (const timer of [handshakeTimer, keepAlive]) timer.unref();
    connection.timers.push(handshakeTimer, keepAlive);

    socket.on('message', (data: WebSocket.Data) => {
      connection.lastSeenMs = Date.now();
      const text = typeof data === 'string' ? data : Buffer.isBuffer(data) ? data.toString('utf8') : Buffer.from(data as ArrayBuffer).toString('utf8');
      this.receive(connection, text);
    });
    socket.on('close', () => this.closed(connection));
    socket.on('error', () => socket.terminate());
  }

  private receive(connection: LiveConnection, text: string): void {
    let frame = text;
    if (!connection.handshaken) {
      connection.pendingText += frame;
      const end = connection.pendingText.indexOf(recordSeparator);
      if (end < 0) {
        if (Buffer.byteLength(connection.pendingText, 'utf8') > maxMessageBytes) {
          this.sendRecord(connection, { error: `The maximum message size of ${maxMessageBytes}B was exceeded.` });
          connection.socket.close(1000);
        }
        return;
      }
      const handshakeText = connection.pendingText.slice(0, end);
      frame = connection.pendingText.slice(end + 1);
      connection.pendingText = '';
      let record: unknown;
      try {
        record = JSON.parse(handshakeText);
      } catch {
        record = null;
      }
      const check = checkHandshake(record);
      if (!check.ok) {
        this.sendRecord(connection, { error: check.error });
        connection.socket.close(1000);
        return;
      }
      connection.handshaken = true;
      this.sendRecord(connection, {});
    }
    let texts: string[];
    try {
      texts = splitRecords(frame);
    } catch {
      this.closeForInvalidRecord(connection, 'The message was not complete.');
      return;
    }
    for (const text of texts) {
      const read = readClientRecord(text);
      if (!read.ok) {
        // A real hub ends the connection on the first bad record; nothing after it runs.
        this.closeForInvalidRecord(connection, read.error);
        return;
      }
      this.handleRecord(connection, read.message);
    }
  }

  private closeForInvalidRecord(connection: LiveConnection, error: string): void {
    this.sendRecord(connection, invalidRecordClose(error));
    connection.socket.close(1000);
    this.closed(connection);
  }

  private handleRecord(connection: LiveConnection, message: ClientMessage): void {
    switch (message.type) {
      case MessageType.Invocation: {
        const invocation = message;
        connection.queue = connection.queue.then(() => this.invoke(connection, invocation));
        return;
      }
      case MessageType.Close:
        connection.socket.close(1000);
        return;
      case MessageType.StreamInvocation:
        this.sendRecord(connection, completion(message.invocationId, { error: 'Streaming is not supported by this hub.' }));
        return;
      default:
      // Pings, cancels and stray completions carry nothing the hub acts on.
    }
  }

  private async invoke(connection: LiveConnection, invocation: InvocationMessage): Promise<void> {
    const entry: InvocationEntry = {
      seq: ++this.seq,
      at: this.core.clock.nowMs(),
      connectionId: connection.id,
      userId: connection.user.id,
      method: invocation.target,
      arguments: invocation.arguments,
      invocationId: invocation.invocationId ?? null,
      outcome: 'pending',
      error: null,
    };
    this.log.push(entry);

    let outcome: { result?: unknown; error?: string };
    const fault = this.takeFault(invocation.target, connection.user.id);
    if (fault?.delayMs) await new Promise((resolve) => setTimeout(resolve, fault.delayMs));
    if (fault?.hold) await new Promise<void>((resolve) => this.held.push({ faultId: fault.id, release: resolve }));

    if (!connection.open) {
      entry.outcome = 'error';
      entry.error = 'The connection closed before the invocation ran.';
      return;
    }
    if (fault?.error !== undefined) {
      outcome = { error: fault.error };
    } else {
      const method = this.methods[invocation.target];
      if (!method) {
        outcome = { error: `${failurePrefix(invocation.target)} HubException: Method does not exist.` };
      } else {
        try {
          outcome = { result: method(connection, invocation.arguments) };
        } catch (error) {
          const text = error instanceof HubError ? `HubException: ${error.message}` : 'An unexpected error occurred.';
          outcome = { error: `${failurePrefix(invocation.target)} ${text}` };
        }
      }
    }
    entry.outcome = outcome.error === undefined ? 'ok' : 'error';
    entry.error = outcome.error ?? null;
    if (invocation.invocationId !== undefined) this.sendRecord(connection, completion(invocation.invocationId, outcome));
  }

  private idArgument(method: string, args: unknown[]): string {
    if (args.length !== 1) throw new HubError(`Invocation provides ${args.length} argument(s) but target expects 1.`);
    const [id] = args;
    if (typeof id !== 'string' || id.trim() === '') throw new HubError(`${method} expects an id.`);
    return id;
  }

  private joinMethod(kind: keyof typeof groupName, allowed: (userId: string, id: string) => boolean): MethodHandler {
    const method = `Join${kind[0]!.toUpperCase()}${kind.slice(1)}`;
    return (connection, args) => {
      const id = this.idArgument(method, args);
      if (!allowed(connection.user.id, id)) throw new HubError('You cannot join this group.');
      connection.groups.add(groupName[kind](id));
      return undefined;
    };
  }

  private leaveMethod(kind: keyof typeof groupName): MethodHandler {
    const method = `Leave${kind[0]!.toUpperCase()}${kind.slice(1)}`;
    return (connection, args) => {
      connection.groups.delete(groupName[kind](this.idArgument(method, args)));
      return undefined;
    };
  }

  /**
   * Takes every connection out of the server and channel groups it may no
   * longer join. A kick, a ban or a change of rules, roles or members can take
   * a server or a channel away, so the service runs this after each such
   * change, before it answers.
   */
  leaveLostGroups(): void {
    const serverPrefix = groupName.server('');
    const channelPrefix = groupName.channel('');
    const state = this.core.state;
    for (const connection of this.openConnections()) {
      const userId = connection.user.id;
      for (const group of connection.groups) {
        const lost =
          (group.startsWith(serverPrefix) && !this.access.mayJoinServer(state, userId, group.slice(serverPrefix.length))) ||
          (group.startsWith(channelPrefix) && !this.access.mayJoinChannel(state, userId, group.slice(channelPrefix.length)));
        if (lost) connection.groups.delete(group);
      }
    }
  }

  private closed(connection: LiveConnection): void {
    if (!connection.open) return;
    connection.open = false;
    connection.closedAt = this.core.clock.nowMs();
    connection.groups.clear();
    for (const timer of connection.timers) clearTimeout(timer);
    connection.timers = [];
  }

  private sendRecord(connection: LiveConnection, message: object): boolean {
    if (!connection.open || connection.socket.readyState !== WebSocket.OPEN) return false;
    connection.socket.send(formatRecord(message));
    return true;
  }

  // -------------------------------------------------------------------------
  // Events

  /** Sends a server event to the audience's open connections; returns how many got it. */
  emit(target: string, payload: unknown, audience: Audience): number {
    let delivered = 0;
    for (const connection of this.audienceOf(audience)) {
      if (connection.id === audience.except || !connection.handshaken) continue;
      const body = typeof payload === 'function' ? (payload as (userId: string) => unknown)(connection.user.id) : payload;
      if (this.sendRecord(connection, event(target, body))) delivered += 1;
    }
    return delivered;
  }

  /** To a group, leaving out every connection of the sender (their own typing is not news to them). */
  private emitToOthers(sender: LiveConnection, group: string, target: string, payload: unknown): void {
    for (const connection of this.openConnections()) {
      if (connection.user.id === sender.user.id || !connection.groups.has(group) || !connection.handshaken) continue;
      this.sendRecord(connection, event(target, payload));
    }
  }

  private audienceOf(audience: Audience): LiveConnection[] {
    const open = this.openConnections();
    if ('all' in audience) return open;
    if ('userId' in audience) return open.filter((connection) => connection.user.id === audience.userId);
    if ('connectionId' in audience) return open.filter((connection) => connection.id === audience.connectionId);
    if ('channelViewers' in audience) {
      const channelId = audience.channelViewers;
      const serverId = this.core.state.channels.get(channelId)?.serverId;
      return open.filter(
        (connection) =>
          connection.groups.has(groupName.channel(channelId)) ||
          (serverId !== undefined &&
            connection.groups.has(groupName.server(serverId)) &&
            this.access.mayJoinChannel(this.core.state, connection.user.id, channelId)),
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

  private openConnections(): LiveConnection[] {
    return [...this.connections.values()].filter((connection) => connection.open);
  }

  // -------------------------------------------------------------------------
  // Test controls

  /** Ends the selected open connections; returns how many. */
  drop(selector: DropSelector, options: DropOptions = {}): number {
    const chosen = this.openConnections().filter(
      (connection) =>
        selector.all === true ||
        (selector.userId !== undefined && connection.user.id === selector.userId) ||
        (selector.connectionId !== undefined && connection.id === selector.connectionId),
    );
    for (const connection of chosen) {
      if (options.mode === 'close') {
        this.sendRecord(connection, closeMessage({ error: options.error, allowReconnect: options.allowReconnect }));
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
    return [...this.connections.values()]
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

  invocations(filter: { connectionId?: string; userId?: string; method?: string } = {}): InvocationEntry[] {
    return this.log
      .filter(
        (entry) =>
          (!filter.connectionId || entry.connectionId === filter.connectionId) &&
          (!filter.userId || entry.userId === filter.userId) &&
          (!filter.method || entry.method === filter.method),
      )
      .map((entry) => ({ ...entry }));
  }

  clearInvocations(): void {
    this.log.length = 0;
  }

  failNext(fault: InvocationFault): number {
    if (typeof fault.method !== 'string' || fault.method === '') {
      throw new ApiError(400, 'control.invalid_rule', 'A hub fault needs a method.');
    }
    if (fault.error === undefined && fault.delayMs === undefined && !fault.hold) {
      throw new ApiError(400, 'control.invalid_rule', 'A hub fault needs an error, a delay or a hold.');
    }
    const id = this.nextFaultId++;
    this.faults.push({ ...fault, id, remaining: Math.max(1, fault.count ?? 1) });
    return id;
  }

  private takeFault(method: string, userId: string): PendingFault | null {
    const fault = this.faults.find((candidate) => candidate.method === method && (!candidate.userId || candidate.userId === userId));
    if (!fault) return null;
    fault.remaining -= 1;
    if (fault.remaining <= 0) this.faults = this.faults.filter((candidate) => candidate !== fault);
    return fault;
  }

  /** Lets held invocations run: those of one fault, or all. Returns how many. */
  release(faultId?: number): number {
    const released = this.held.filter((hold) => faultId === undefined || hold.faultId === faultId);
    this.held = this.held.filter((hold) => !released.includes(hold));
    for (const hold of released) hold.release();
    return released.length;
  }

  heldCount(): number {
    return this.held.length;
  }

  clearFaults(): void {
    this.faults = [];
  }

  /** Cuts every connection and forgets logs, faults and negotiations. */
  reset(): void {
    this.drop({ all: true });
    this.release();
    this.connections.clear();
    this.negotiations.clear();
    this.faults = [];
    this.log.length = 0;
  }

  close(): void {
    this.reset();
    this.server.close();
  }
}
