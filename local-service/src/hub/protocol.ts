// The SignalR JSON hub protocol as the hub speaks it: UTF-8 JSON records, each
// ended by the record separator 0x1E; a frame may carry several records.

export const recordSeparator = '\u001e';

export const MessageType = {
  Invocation: 1,
  StreamItem: 2,
  Completion: 3,
  StreamInvocation: 4,
  CancelInvocation: 5,
  Ping: 6,
  Close: 7,
} as const;

export interface InvocationMessage {
  type: typeof MessageType.Invocation;
  invocationId?: string;
  target: string;
  arguments: unknown[];
}

/** One record, ready to send. */
export function formatRecord(message: object): string {
  return JSON.stringify(message) + recordSeparator;
}

/**
 * The records of one frame. A frame that does not end with the separator holds a
 * cut record, which the protocol does not allow: it is refused as a whole.
 */
export function parseRecords(frame: string): unknown[] {
  if (frame.length === 0) return [];
  if (!frame.endsWith(recordSeparator)) throw new Error('Message is incomplete.');
  return frame
    .split(recordSeparator)
    .slice(0, -1)
    .map((record) => JSON.parse(record) as unknown);
}

/** The record texts of one frame, without parsing them; a cut last record is refused. */
export function splitRecords(frame: string): string[] {
  if (frame.length === 0) return [];
  if (!frame.endsWith(recordSeparator)) throw new Error('Message is incomplete.');
  return frame.split(recordSeparator).slice(0, -1);
}

interface HandshakeRequest {
  protocol: string;
  version: number;
}

/** The client's first record; the error text for the handshake answer when it is not acceptable. */
export function checkHandshake(record: unknown): { ok: true } | { ok: false; error: string } {
  if (typeof record !== 'object' || record === null) return { ok: false, error: 'Handshake was not a JSON object.' };
  const { protocol, version } = record as Partial<HandshakeRequest>;
  if (protocol !== 'json') return { ok: false, error: `The protocol '${String(protocol)}' is not supported.` };
  if (version !== 1) return { ok: false, error: `The protocol version '${String(version)}' is not supported.` };
  return { ok: true };
}

/** The largest record the hub takes, in UTF-8 bytes: the real hub's default receive limit. */
export const maxMessageBytes = 32 * 1024;

/** A client record the hub acts on; anything else closes the connection. */
export type ClientMessage =
  | InvocationMessage
  | { type: typeof MessageType.StreamInvocation; invocationId: string; target: string }
  | { type: typeof MessageType.CancelInvocation | typeof MessageType.Completion | typeof MessageType.StreamItem; invocationId: string }
  | { type: typeof MessageType.Ping }
  | { type: typeof MessageType.Close };

/**
 * Reads one client record as the real hub does: a JSON object of a known type
 * with its required fields in the right kinds. The error text says what is
 * wrong; the hub then closes the connection with it.
 */
export function readClientRecord(text: string): { ok: true; message: ClientMessage } | { ok: false; error: string } {
  if (Buffer.byteLength(text, 'utf8') > maxMessageBytes) {
    return { ok: false, error: `The maximum message size of ${maxMessageBytes}B was exceeded.` };
  }
  let record: unknown;
  try {
    record = JSON.parse(text);
  } catch {
    return { ok: false, error: 'Error reading JSON.' };
  }
  if (typeof record !== 'object' || record === null || Array.isArray(record)) {
    return { ok: false, error: `Unexpected JSON Token Type '${Array.isArray(record) ? 'Array' : typeof record}'. Expected a JSON Object.` };
  }
  const m = record as Record<string, unknown>;
  if (m.type === undefined) return { ok: false, error: "Missing required property 'type'." };
  if (typeof m.type !== 'number') return { ok: false, error: "Expected 'type' to be of type Integer." };
  const idOk = (required: boolean) => (m.invocationId === undefined ? !required : typeof m.invocationId === 'string');
  const badId = { ok: false as const, error: "Expected 'invocationId' to be of type String." };
  switch (m.type) {
    case MessageType.Invocation:
    case MessageType.StreamInvocation:
      if (!idOk(m.type === MessageType.StreamInvocation)) return badId;
      if (typeof m.target !== 'string') return { ok: false, error: "Missing required property 'target'." };
      if (!Array.isArray(m.arguments)) return { ok: false, error: "Missing required property 'arguments'." };
      return { ok: true, message: m as unknown as ClientMessage };
    case MessageType.StreamItem:
    case MessageType.Completion:
    case MessageType.CancelInvocation:
      if (!idOk(true)) return badId;
      return { ok: true, message: m as unknown as ClientMessage };
    case MessageType.Ping:
    case MessageType.Close:
      return { ok: true, message: m as unknown as ClientMessage };
    default:
      return { ok: false, error: `Unknown message type: ${m.type}` };
  }
}

/** The close record the hub sends before it ends a connection for a bad record. */
export function invalidRecordClose(error: string): object {
  return closeMessage({ error: `Connection closed with an error. InvalidDataException: ${error}` });
}

export function completion(invocationId: string, outcome: { result?: unknown; error?: string }): object {
  if (outcome.error !== undefined) return { type: MessageType.Completion, invocationId, error: outcome.error };
  if (outcome.result === undefined) return { type: MessageType.Completion, invocationId };
  return { type: MessageType.Completion, invocationId, result: outcome.result };
}

export function event(target: string, payload: unknown): object {
  return { type: MessageType.Invocation, target, arguments: [payload] };
}

export const pingMessage = { type: MessageType.Ping } as const;

export function closeMessage(options: { error?: string; allowReconnect?: boolean } = {}): object {
  const message: Record<string, unknown> = { type: MessageType.Close };
  if (options.error !== undefined) message.error = options.error;
  if (options.allowReconnect !== undefined) message.allowReconnect = options.allowReconnect;
  return message;
}
