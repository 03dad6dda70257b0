// A stand-in for the runtime the desktop shell injects as `window.__QUORVEL__`.
// It serialises arguments the way the real runtime does (channels become
// {"$channel": id}, byte arrays go aside as {"$bytes": index}), records every
// invocation, answers from handlers the test installs, keeps event listeners
// like the event facility, and can emit events and channel messages.
import type { ChannelHandler, QuorvelRuntime, RuntimeChannel } from '../bridge/transport';

interface RecordedInvocation {
  cmd: string;
  /** The arguments as the shell would read them. */
  args: Record<string, unknown>;
  /** Byte arrays of the arguments, by their {"$bytes": index}. */
  bytes: Uint8Array[];
}

/** Answers a command: the value resolves it; a thrown value (or a rejected promise) rejects it. */
type CommandHandler = (args: Record<string, unknown>, invocation: RecordedInvocation) => unknown;

interface ShellListener {
  event: string;
  eventId: number;
  target: { kind: string; label?: string };
  handler: number;
}

export interface FakeShell {
  readonly invocations: RecordedInvocation[];
  /** The command names invoked, in order. */
  commands(): string[];
  /** The invocations of one command. */
  calls(cmd: string): RecordedInvocation[];
  /** Installs the answer of a command (replacing an earlier one). */
  handle(cmd: string, handler: CommandHandler): void;
  /** Makes a command reject with the given value. */
  fail(cmd: string, error?: unknown): void;
  /** Delivers an event to the listeners that would get it; gives how many did. */
  emit(event: string, payload: unknown, source?: { window: string }): number;
  /** Listeners the shell currently keeps for an event. */
  listenerCount(event: string): number;
  /** Sends a message to a channel handle (as given in an argument). */
  sendToChannel(handle: unknown, message: unknown): boolean;
  /** Whether a page-side callback or channel id is still registered. */
  hasCallback(id: number): boolean;
  uninstall(): void;
}

function channelId(handle: unknown): number | null {
  if (typeof handle === 'number') return handle;
  if (handle && typeof handle === 'object' && typeof (handle as { $channel?: unknown }).$channel === 'number') {
    return (handle as { $channel: number }).$channel;
  }
  return null;
}

export function installFakeShell(options: { windowLabel?: string } = {}): FakeShell {
  const windowLabel = options.windowLabel ?? 'main';
  const invocations: RecordedInvocation[] = [];
  const handlers = new Map<string, CommandHandler>();
  const callbacks = new Map<number, { callback: (payload: unknown) => void; once: boolean }>();
  let listeners: ShellListener[] = [];
  let nextCallback = 1;
  let nextEventId = 1;

  const transformCallback = (callback: (payload: unknown) => void, once = false): number => {
    const id = nextCallback++;
    callbacks.set(id, { callback, once });
    return id;
  };

  const deliver = (id: number, payload: unknown): boolean => {
    const entry = callbacks.get(id);
    if (!entry) return false;
    if (entry.once) callbacks.delete(id);
    entry.callback(payload);
    return true;
  };

  class Channel implements RuntimeChannel {
    readonly id: number;
    onmessage: ChannelHandler;
    constructor(onmessage?: ChannelHandler) {
      this.onmessage = typeof onmessage === 'function' ? onmessage : () => {};
      this.id = transformCallback((message) => this.onmessage(message));
    }
    toJSON() {
      return { $channel: this.id };
    }
  }

  handlers.set('plugin:event|listen', (args) => {
    const eventId = nextEventId++;
    listeners.push({
      event: String(args.event),
      eventId,
      target: args.target as ShellListener['target'],
      handler: channelId(args.handler) ?? -1,
    });
    return eventId;
  });
  handlers.set('plugin:event|unlisten', (args) => {
    listeners = listeners.filter((l) => !(l.event === args.event && l.eventId === args.eventId));
    return null;
  });

  const invoke = (cmd: string, args: Record<string, unknown> = {}): Promise<unknown> => {
    const bytes: Uint8Array[] = [];
    let text: string;
    try {
      text = JSON.stringify(args ?? {}, (_key, value: unknown) => {
        if (value instanceof Uint8Array) {
          bytes.push(value);
          return { $bytes: bytes.length - 1 };
        }
        return value;
      });
    } catch (error) {
      return Promise.reject(error);
    }
    const invocation: RecordedInvocation = { cmd, args: JSON.parse(text) as Record<string, unknown>, bytes };
    invocations.push(invocation);
    const handler = handlers.get(cmd);
    return new Promise((resolve, reject) => {
      // Answers come back later, as over the real channel.
      queueMicrotask(() => {
        try {
          Promise.resolve(handler ? handler(invocation.args, invocation) : null).then(resolve, reject);
        } catch (error) {
          reject(error);
        }
      });
    });
  };

  const runtime: QuorvelRuntime = Object.freeze({
    windowLabel,
    invoke,
    transformCallback,
    unregisterCallback: (id: number) => {
      callbacks.delete(id);
    },
    Channel,
  });
  Object.defineProperty(window, '__QUORVEL__', { value: runtime, configurable: true, writable: false });

  return {
    invocations,
    commands: () => invocations.map((i) => i.cmd),
    calls: (cmd) => invocations.filter((i) => i.cmd === cmd),
    handle: (cmd, handler) => {
      handlers.set(cmd, handler);
    },
    fail: (cmd, error = `${cmd} failed`) => {
      handlers.set(cmd, () => {
        throw error;
      });
    },
    emit: (event, payload, source) => {
      let count = 0;
      for (const l of [...listeners]) {
        if (l.event !== event) continue;
        const reaches = l.target.kind === 'Any' || (source !== undefined && l.target.label === source.window);
        if (reaches && deliver(l.handler, { event, id: l.eventId, payload })) count += 1;
      }
      return count;
    },
    listenerCount: (event) => listeners.filter((l) => l.event === event).length,
    sendToChannel: (handle, message) => {
      const id = channelId(handle);
      return id !== null && deliver(id, message);
    },
    hasCallback: (id) => callbacks.has(id),
    uninstall: () => {
      delete (window as { __QUORVEL__?: unknown }).__QUORVEL__;
    },
  };
}

/** Lets every answer and follow-up step that is already due run. */
export async function settle(rounds = 10): Promise<void> {
  for (let i = 0; i < rounds; i += 1) await Promise.resolve();
}
