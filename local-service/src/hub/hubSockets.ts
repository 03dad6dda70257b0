// The hub's side of the wire: negotiate with a bearer check, then the WebSocket
// with the JSON hub protocol (handshake, records, invocations and their
// completions, pings, the client's time-out). The hub around it holds the
// connections, the methods and the test controls.
import { randomBytes, randomUUID } from 'node:crypto';
import type { IncomingHttpHeaders, IncomingMessage } from 'node:http';
import type { Duplex } from 'node:stream';
import WebSocket from 'ws';
import type { WebSocketServer } from 'ws';
import type { ServiceCore } from '../core.js';
import { ApiError, splitUrl } from '../http.js';
import type { Reply } from '../http.js';
import { platformBanError } from '../sessions.js';
import type { UserRecord } from '../records/state.js';
import {
  checkHandshake,
  completion,
  invalidRecordClose,
  maxMessageBytes,
  MessageType,
  pingMessage,
  readClientRecord,
  recordSeparator,
  splitRecords,
} from './protocol.js';
import type { ClientMessage, InvocationMessage } from './protocol.js';
import type { MethodHandler } from './groupMethods.js';
import { HubError } from './groupMethods.js';
import type { HubConnections, LiveConnection } from './connections.js';
import type { InvocationFaults, InvocationLog } from './invocationFaults.js';

const hubPath = '/hubs/chat';
const negotiatePath = `${hubPath}/negotiate`;

interface SocketTimings {
  keepAliveIntervalMs: number;
  clientTimeoutMs: number;
  handshakeTimeoutMs: number;
  negotiationTtlMs: number;
}

interface Negotiation {
  connectionId: string;
  userId: string;
  expiresAtMs: number;
}

// Both ws 7 (what the workspace installs) and ws 8 hang the server class on the default export.
const WebSocketServerClass = (WebSocket as unknown as { Server: new (options: WebSocket.ServerOptions) => WebSocketServer }).Server;

const failurePrefix = (method: string) => `Failed to invoke '${method}' due to an error on the server.`;

export class HubSockets {
  // Frames up to a few records beyond the record limit reach the hub, which closes with a protocol error;
  // anything far larger is cut by the socket itself.
  private readonly server = new WebSocketServerClass({ noServer: true, maxPayload: 16 * maxMessageBytes });
  private readonly negotiations = new Map<string, Negotiation>();

  constructor(
    private readonly core: ServiceCore,
    private readonly options: SocketTimings,
    private readonly connections: HubConnections,
    private readonly log: InvocationLog,
    private readonly faults: InvocationFaults,
    private readonly methods: Record<string, MethodHandler>,
  ) {}

  /** Forgets every negotiation not yet used. */
  forgetNegotiations(): void {
    this.negotiations.clear();
  }

  close(): void {
    this.server.close();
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
    this.connections.add(connection);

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
    const entry = this.log.start({
      at: this.core.clock.nowMs(),
      connectionId: connection.id,
      userId: connection.user.id,
      method: invocation.target,
      arguments: invocation.arguments,
      invocationId: invocation.invocationId ?? null,
      outcome: 'pending',
      error: null,
    });

    let outcome: { result?: unknown; error?: string };
    const fault = this.faults.take(invocation.target, connection.user.id);
    if (fault?.delayMs) await new Promise((resolve) => setTimeout(resolve, fault.delayMs));
    if (fault?.hold) await this.faults.hold(fault);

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

  private closed(connection: LiveConnection): void {
    this.connections.closed(connection, this.core.clock.nowMs());
  }

  private sendRecord(connection: LiveConnection, message: object): boolean {
    return this.connections.send(connection, message);
  }
}
