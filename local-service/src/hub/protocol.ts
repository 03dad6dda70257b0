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

export type HubMessage = InvocationMessage | { type: number; [key: string]: unknown };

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

export interface HandshakeRequest {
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

export function isInvocation(message: unknown): message is InvocationMessage {
  if (typeof message !== 'object' || message === null) return false;
  const m = message as Record<string, unknown>;
  return (
    m.type === MessageType.Invocation &&
    typeof m.target === 'string' &&
    Array.isArray(m.arguments) &&
    (m.invocationId === undefined || typeof m.invocationId === 'string')
  );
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
