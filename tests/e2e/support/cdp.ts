// A small DevTools-protocol driver for one page of the real shell. Qt 6.4's
// engine answers page-level sockets only (no browser contexts), so we talk to
// the page's webSocketDebuggerUrl directly.
import WebSocket from 'ws';

export interface Target {
  id: string;
  type: string;
  url: string;
  title: string;
  webSocketDebuggerUrl?: string;
}

export interface ConnectOptions {
  /** Give up when no page answers within this time. */
  timeoutMs?: number;
  /** Only a page whose address starts with this. */
  urlPrefix?: string;
  /** Stop waiting early, e.g. when the process has died; return a reason. */
  abandon?: () => string | undefined;
}

export interface EvaluateOptions {
  /** Wait for a returned promise to settle (default true). */
  awaitPromise?: boolean;
  /**
   * DevTools lets its own evaluations use eval() even where the page's policy
   * forbids it; off by default, so code runs as the page's own would.
   */
  allowEvalBlockedByPolicy?: boolean;
}

export interface WaitOptions {
  timeoutMs?: number;
  intervalMs?: number;
  /** Named in the error when the wait times out. */
  description?: string;
}

type Pending = { resolve: (value: unknown) => void; reject: (error: Error) => void; method: string };
type Listener = (params: any) => void;

const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

/** The page targets the debugging endpoint lists. */
export async function listTargets(port: number): Promise<Target[]> {
  const response = await fetch(`http://127.0.0.1:${port}/json`);
  if (!response.ok) throw new Error(`DevTools endpoint answered ${response.status}`);
  return (await response.json()) as Target[];
}

export class CdpPage {
  private nextId = 1;
  private readonly pending = new Map<number, Pending>();
  private readonly listeners = new Map<string, Set<Listener>>();
  private closed = false;

  private constructor(
    private readonly socket: WebSocket,
    readonly target: Target,
  ) {
    socket.on('message', (data) => this.receive(String(data)));
    socket.on('close', () => this.failAll(new Error('DevTools socket closed')));
    socket.on('error', (error) => this.failAll(error instanceof Error ? error : new Error(String(error))));
  }

  /** Waits for a page on the debugging port and opens its socket. */
  static async connect(port: number, options: ConnectOptions = {}): Promise<CdpPage> {
    const deadline = Date.now() + (options.timeoutMs ?? 30_000);
    let last = 'no answer yet';
    while (Date.now() < deadline) {
      const reason = options.abandon?.();
      if (reason) throw new Error(`gave up connecting to the page: ${reason}`);
      try {
        const targets = await listTargets(port);
        const page = targets.find(
          (t) => t.type === 'page' && t.webSocketDebuggerUrl && (!options.urlPrefix || t.url.startsWith(options.urlPrefix)),
        );
        if (page?.webSocketDebuggerUrl) {
          const socket = new WebSocket(page.webSocketDebuggerUrl, { perMessageDeflate: false });
          await new Promise<void>((resolve, reject) => {
            socket.once('open', () => resolve());
            socket.once('error', reject);
          });
          return new CdpPage(socket, page);
        }
        last = `targets: ${JSON.stringify(targets.map((t) => `${t.type} ${t.url}`))}`;
      } catch (error) {
        last = String(error);
      }
      await sleep(100);
    }
    throw new Error(`no page on DevTools port ${port} (${last})`);
  }

  /** Sends one protocol command and resolves with its result. */
  send<T = any>(method: string, params: Record<string, unknown> = {}): Promise<T> {
    if (this.closed) return Promise.reject(new Error(`${method}: DevTools socket is closed`));
    const id = this.nextId++;
    return new Promise<T>((resolve, reject) => {
      this.pending.set(id, { resolve: resolve as (v: unknown) => void, reject, method });
      this.socket.send(JSON.stringify({ id, method, params }), (error) => {
        if (error) {
          this.pending.delete(id);
          reject(error);
        }
      });
    });
  }

  /** Subscribes to a protocol event (enable its domain first); returns the unsubscribe. */
  on(event: string, listener: Listener): () => void {
    let set = this.listeners.get(event);
    if (!set) this.listeners.set(event, (set = new Set()));
    set.add(listener);
    return () => set!.delete(listener);
  }

  /**
   * Evaluates an expression in the page and returns its value (JSON-serialisable).
   * A thrown exception or rejected promise becomes an Error here.
   */
  async evaluate<T = unknown>(expression: string, options: EvaluateOptions = {}): Promise<T> {
    const result = await this.send('Runtime.evaluate', {
      expression,
      awaitPromise: options.awaitPromise ?? true,
      allowUnsafeEvalBlockedByCSP: options.allowEvalBlockedByPolicy ?? false,
      returnByValue: true,
      userGesture: true,
    });
    if (result.exceptionDetails) {
      const details = result.exceptionDetails;
      const text = details.exception?.description ?? details.exception?.value ?? details.text;
      throw new Error(`page threw: ${text}`);
    }
    return result.result?.value as T;
  }

  /** Polls an expression until it yields a truthy value, and returns that value. */
  async waitFor<T = unknown>(expression: string, options: WaitOptions = {}): Promise<T> {
    const deadline = Date.now() + (options.timeoutMs ?? 10_000);
    let last: unknown;
    while (true) {
      try {
        last = await this.evaluate<T>(expression);
        if (last) return last as T;
      } catch (error) {
        // A page that is navigating has no context for a moment.
        last = error;
      }
      if (Date.now() >= deadline)
        throw new Error(`timed out waiting for ${options.description ?? expression} (last: ${String(last)})`);
      await sleep(options.intervalMs ?? 100);
    }
  }

  /** A PNG of the page as it is drawn now. */
  async screenshot(): Promise<Buffer> {
    const { data } = await this.send<{ data: string }>('Page.captureScreenshot', { format: 'png' });
    return Buffer.from(data, 'base64');
  }

  async close(): Promise<void> {
    if (this.closed) return;
    this.closed = true;
    await new Promise<void>((resolve) => {
      if (this.socket.readyState === WebSocket.CLOSED) return resolve();
      this.socket.once('close', () => resolve());
      this.socket.close();
      setTimeout(resolve, 1_000).unref();
    });
    this.failAll(new Error('DevTools socket closed'));
  }

  private receive(text: string) {
    const message = JSON.parse(text);
    if (typeof message.id === 'number') {
      const waiting = this.pending.get(message.id);
      if (!waiting) return;
      this.pending.delete(message.id);
      if (message.error) waiting.reject(new Error(`${waiting.method}: ${message.error.message}`));
      else waiting.resolve(message.result);
      return;
    }
    for (const listener of this.listeners.get(message.method) ?? []) listener(message.params);
  }

  private failAll(error: Error) {
    this.closed = true;
    for (const waiting of this.pending.values()) waiting.reject(error);
    this.pending.clear();
  }
}
