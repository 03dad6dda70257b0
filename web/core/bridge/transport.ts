// The one place that touches the runtime the desktop shell injects into the
// page. Everything else reaches the shell through these functions, so a plain
// browser (and the tests) only has to look at `isDesktopRuntime`.

/** What a command channel hands its listener: one message, as the shell sent it. */
export type ChannelHandler<T = unknown> = (message: T) => void;

/** A channel object of the runtime; it stands for {"$channel": id} in command arguments. */
export interface RuntimeChannel {
  readonly id: number;
  onmessage: ChannelHandler;
  toJSON(): { $channel: number };
}

/** The object the shell installs as `window.__QUORVEL__` before any page script runs. */
export interface QuorvelRuntime {
  readonly windowLabel: string;
  invoke(cmd: string, args?: Record<string, unknown>): Promise<unknown>;
  transformCallback(callback: (payload: unknown) => void, once?: boolean): number;
  unregisterCallback(id: number): void;
  readonly Channel: new (onmessage?: ChannelHandler) => RuntimeChannel;
}

declare global {
  interface Window {
    __QUORVEL__?: QuorvelRuntime;
  }
}

/** Ends a listening; calling it again does nothing. */
export type Remover = () => void;

/** Where an event listener listens: application-wide, or one window's own events. */
export type ListenTarget = { kind: 'Any' } | { kind: 'Window'; label: string };

/** What the shell delivers to an event listener. */
export interface BridgeEvent<T = unknown> {
  event: string;
  id: number;
  payload: T;
}

const noop: Remover = () => {};

function runtimeOrNull(): QuorvelRuntime | null {
  if (typeof window === 'undefined') return null;
  const runtime = window.__QUORVEL__;
  return runtime && typeof runtime.invoke === 'function' ? runtime : null;
}

function requireRuntime(): QuorvelRuntime {
  const runtime = runtimeOrNull();
  if (!runtime) throw new Error('The desktop runtime is not available.');
  return runtime;
}

/** True inside the desktop shell, false in any other browser. */
export function isDesktopRuntime(): boolean {
  return runtimeOrNull() !== null;
}

/** The label of the page's own window ("main" in the shell). */
export function currentWindowLabel(): string {
  return runtimeOrNull()?.windowLabel ?? 'main';
}

/**
 * Invokes a command of the shell. Resolves with its JSON answer and rejects
 * with its error value (a text for the shell's and the framework's failures).
 * Outside the shell it rejects without sending anything.
 */
export async function invoke<T = unknown>(cmd: string, args: Record<string, unknown> = {}): Promise<T> {
  const runtime = requireRuntime();
  return (await runtime.invoke(cmd, args)) as T;
}

/**
 * A message channel: passed as a command argument, the shell sends it
 * messages, which reach the handler in the order sent.
 */
export class BridgeChannel<T = unknown> {
  readonly id: number;
  onmessage: ChannelHandler<T>;
  private closed = false;

  constructor(onmessage: ChannelHandler<T> = () => {}) {
    this.onmessage = onmessage;
    this.id = requireRuntime().transformCallback((message) => {
      if (!this.closed) this.onmessage(message as T);
    });
  }

  /** Stops delivering messages and frees the page-side handle. */
  close(): void {
    if (this.closed) return;
    this.closed = true;
    runtimeOrNull()?.unregisterCallback(this.id);
  }

  toJSON(): { $channel: number } {
    return { $channel: this.id };
  }
}

/**
 * Listens for an event of the shell. Resolves, once the shell registered the
 * listener, with its remover; outside the shell with a remover that does
 * nothing (the handler is never called). A failed registration leaves nothing
 * behind.
 */
export async function listen<T = unknown>(
  event: string,
  handler: (event: BridgeEvent<T>) => void,
  target: ListenTarget = { kind: 'Any' },
): Promise<Remover> {
  const runtime = runtimeOrNull();
  if (!runtime) return noop;
  let active = true;
  const callbackId = runtime.transformCallback((message) => {
    if (active) handler(message as BridgeEvent<T>);
  });
  let eventId: unknown;
  try {
    eventId = await runtime.invoke('plugin:event|listen', { event, target, handler: callbackId });
  } catch (error) {
    active = false;
    runtime.unregisterCallback(callbackId);
    throw error;
  }
  return () => {
    if (!active) return;
    active = false;
    // The page-side callback goes first, so nothing is delivered while the shell forgets it.
    runtime.unregisterCallback(callbackId);
    runtime.invoke('plugin:event|unlisten', { event, eventId }).catch(() => {
      // The listener dies with the page at the latest; nothing to tell anyone.
    });
  };
}

/** Listens for one of the page window's own events (focus, blur, resize). */
export function listenToCurrentWindow<T = unknown>(event: string, handler: (event: BridgeEvent<T>) => void): Promise<Remover> {
  return listen(event, handler, { kind: 'Window', label: currentWindowLabel() });
}

/**
 * A remover that can be called before the registration has resolved: the
 * listening then ends as soon as the remover arrives. A failed registration
 * has nothing to remove.
 */
export function removeWhenRegistered(registration: Promise<Remover>): Remover {
  let stopped = false;
  let remover: Remover | null = null;
  registration.then(
    (arrived) => {
      if (stopped) arrived();
      else remover = arrived;
    },
    () => {},
  );
  return () => {
    if (stopped) return;
    stopped = true;
    remover?.();
    remover = null;
  };
}
