import type { IncomingMessage } from 'node:http';

export interface LoggedRequest {
  seq: number;
  /** Service time (ms) when the request arrived. */
  at: number;
  method: string;
  /** The raw path, as sent (percent-encoding kept). */
  path: string;
  query: Record<string, string>;
  /**
   * The parsed JSON body; the text kept when it was not JSON, nests too deep or
   * was cut; undefined when empty.
   */
  body: unknown;
  /** The body as text, at most `loggedBodyChars` characters; null when empty. */
  bodyText: string | null;
  authorization: string | null;
  origin: string | null;
  /** Template of the matched route, or null. */
  route: string | null;
  params: Record<string, string>;
  /** Status answered, or null when the connection was dropped. */
  status: number | null;
  injected: boolean;
}

export interface RequestFilter {
  method?: string;
  path?: string;
  route?: string;
}

/** What the log knows of a request when it arrives, besides its headers. */
interface Arrival {
  at: number;
  method: string;
  path: string;
  query: Record<string, string>;
  body?: unknown;
  /** The body as it came, when there was one. */
  bodyText?: string;
  route: string | null;
  params?: Record<string, string>;
}

/** Bodies are kept as text up to this length, so a huge one cannot fill the log. */
const loggedBodyChars = 64 * 1024;
/** A parsed body nesting deeper than this is kept as text: the log answer must always serialise. */
const loggedBodyDepth = 64;

function nestsDeeperThan(value: unknown, limit: number): boolean {
  let level: unknown[] = [value];
  for (let depth = 0; level.length > 0; depth += 1) {
    if (depth > limit) return true;
    const next: unknown[] = [];
    for (const item of level) if (typeof item === 'object' && item !== null) next.push(...Object.values(item));
    level = next;
  }
  return false;
}

function loggedBody(body: unknown, text: string | undefined): Pick<LoggedRequest, 'body' | 'bodyText'> {
  if (text === undefined || text === '') return { body: typeof body === 'string' ? body.slice(0, loggedBodyChars) : body, bodyText: null };
  const bodyText = text.slice(0, loggedBodyChars);
  const keepParsed = bodyText.length === text.length && typeof body !== 'string' && !nestsDeeperThan(body, loggedBodyDepth);
  return { body: keepParsed ? body : bodyText, bodyText };
}

export class RequestLog {
  private entries: LoggedRequest[] = [];
  private seq = 0;

  /** Logs a request as it arrives, with its bearer and origin; its answer fills in the status. */
  arrived(req: IncomingMessage, arrival: Arrival): LoggedRequest {
    return this.add({
      at: arrival.at,
      method: arrival.method,
      path: arrival.path,
      query: arrival.query,
      ...loggedBody(arrival.body, arrival.bodyText),
      authorization: req.headers.authorization ?? null,
      origin: req.headers.origin ?? null,
      route: arrival.route,
      params: arrival.params ?? {},
      status: null,
      injected: false,
    });
  }

  add(entry: Omit<LoggedRequest, 'seq'>): LoggedRequest {
    this.seq += 1;
    const logged = { ...entry, seq: this.seq };
    this.entries.push(logged);
    return logged;
  }

  list(filter: RequestFilter = {}): LoggedRequest[] {
    return this.entries.filter(
      (entry) =>
        (!filter.method || entry.method === filter.method.toUpperCase()) &&
        (!filter.path || entry.path === filter.path) &&
        (!filter.route || entry.route === filter.route),
    );
  }

  clear(): void {
    this.entries = [];
  }
}
