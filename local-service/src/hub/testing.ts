import WebSocket from 'ws';
import { formatRecord, parseRecords, recordSeparator } from './protocol.js';

/** A bare hub client for tests: negotiate, socket, handshake, records. */
export class RawHubClient {
  readonly records: unknown[] = [];
  private waiters: Array<() => void> = [];
  private nextInvocationId = 0;
  closed = false;

  private constructor(
    readonly socket: WebSocket,
    readonly connectionId: string,
  ) {
    socket.on('message', (data: WebSocket.Data) => {
      const text = typeof data === 'string' ? data : (data as Buffer).toString('utf8');
      for (const record of parseRecords(text)) this.records.push(record);
      this.wake();
    });
    socket.on('close', () => {
      this.closed = true;
      this.wake();
    });
  }

  private wake(): void {
    const waiters = this.waiters;
    this.waiters = [];
    for (const wake of waiters) wake();
  }

  /** Negotiates with the token and opens the socket; `handshake` false stops before the handshake. */
  static async connect(origin: string, token: string, options: { handshake?: boolean } = {}): Promise<RawHubClient> {
    const answer = await negotiate(origin, token);
    if (answer.status !== 200) throw new Error(`negotiate answered ${answer.status}`);
    const socket = await openSocket(origin, answer.body.connectionToken, token);
    const client = new RawHubClient(socket, answer.body.connectionId);
    if (options.handshake !== false) {
      client.sendRaw(formatRecord({ protocol: 'json', version: 1 }));
      const reply = await client.next();
      if (JSON.stringify(reply) !== '{}') throw new Error(`handshake answered ${JSON.stringify(reply)}`);
    }
    return client;
  }

  sendRaw(text: string): void {
    this.socket.send(text);
  }

  send(message: object): void {
    this.sendRaw(formatRecord(message));
  }

  /** Invokes a hub method and waits for its completion record. */
  async invoke(target: string, ...args: unknown[]): Promise<{ type: 3; invocationId: string; result?: unknown; error?: string }> {
    const invocationId = String(this.nextInvocationId++);
    this.send({ type: 1, invocationId, target, arguments: args });
    return (await this.waitFor(
      (record) => (record as { type?: unknown; invocationId?: unknown }).type === 3 && (record as { invocationId?: unknown }).invocationId === invocationId,
    )) as { type: 3; invocationId: string; result?: unknown; error?: string };
  }

  /** The next record not yet taken. */
  async next(): Promise<unknown> {
    return this.waitFor(() => true);
  }

  private taken = new Set<unknown>();

  /** Waits for (and takes) the first untaken record that fits. */
  async waitFor(fits: (record: unknown) => boolean, timeoutMs = 2000): Promise<unknown> {
    const deadline = Date.now() + timeoutMs;
    for (;;) {
      const found = this.records.find((record) => !this.taken.has(record) && fits(record));
      if (found !== undefined) {
        this.taken.add(found);
        return found;
      }
      if (this.closed) throw new Error('socket closed');
      const left = deadline - Date.now();
      if (left <= 0) throw new Error('no such record in time');
      await new Promise<void>((resolve) => {
        const timer = setTimeout(resolve, left);
        this.waiters.push(() => {
          clearTimeout(timer);
          resolve();
        });
      });
    }
  }

  /** Events (invocations without an id) received so far with this target. */
  events(target: string): unknown[] {
    return this.records
      .filter((record) => (record as { type?: unknown; target?: unknown }).type === 1 && (record as { target?: unknown }).target === target)
      .map((record) => (record as { arguments: unknown[] }).arguments[0]);
  }

  async waitClosed(timeoutMs = 2000): Promise<void> {
    const deadline = Date.now() + timeoutMs;
    while (!this.closed) {
      if (Date.now() > deadline) throw new Error('socket still open');
      await new Promise<void>((resolve) => {
        const timer = setTimeout(resolve, deadline - Date.now());
        this.waiters.push(() => {
          clearTimeout(timer);
          resolve();
        });
      });
    }
  }

  close(): void {
    this.socket.terminate();
  }
}

export async function negotiate(origin: string, token: string | null, version = 1) {
  const headers: Record<string, string> = {};
  if (token !== null) headers.Authorization = `Bearer ${token}`;
  const response = await fetch(`${origin}/hubs/chat/negotiate?negotiateVersion=${version}`, { method: 'POST', headers });
  const text = await response.text();
  return { status: response.status, headers: response.headers, body: text ? JSON.parse(text) : undefined };
}

/** Opens the hub socket; rejects with the HTTP status when the upgrade is refused. */
export function openSocket(origin: string, connectionToken: string, token: string | null): Promise<WebSocket> {
  const url = new URL(`${origin.replace(/^http/, 'ws')}/hubs/chat`);
  url.searchParams.set('id', connectionToken);
  if (token !== null) url.searchParams.set('access_token', token);
  return new Promise((resolve, reject) => {
    const socket = new WebSocket(url.toString());
    socket.once('open', () => resolve(socket));
    socket.once('unexpected-response', (_request, response) => reject(new Error(`upgrade answered ${response.statusCode}`)));
    socket.once('error', reject);
  });
}

