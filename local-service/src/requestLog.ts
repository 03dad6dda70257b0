import type { IncomingMessage } from 'node:http';

export interface LoggedRequest {
  seq: number;
  /** Service time (ms) when the request arrived. */
  at: number;
  method: string;
  /** The raw path, as sent (percent-encoding kept). */
  path: string;
  query: Record<string, string>;
  /** The parsed JSON body; the raw text when it was not JSON; undefined when empty. */
  body: unknown;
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
export interface Arrival {
  at: number;
  method: string;
  path: string;
  query: Record<string, string>;
  body?: unknown;
  route: string | null;
  params?: Record<string, string>;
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
      body: arrival.body,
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
