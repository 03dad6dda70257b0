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

export class RequestLog {
  private entries: LoggedRequest[] = [];
  private seq = 0;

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
