import type { RunningService } from './server.js';
import type { EventAudience } from './core.js';

export interface JsonAnswer<T = any> {
  status: number;
  body: T;
  headers: Headers;
}

/** A small JSON client for tests against a running service. */
export function jsonClient(service: RunningService) {
  return async function call<T = any>(
    method: string,
    path: string,
    options: { body?: unknown; token?: string; headers?: Record<string, string> } = {},
  ): Promise<JsonAnswer<T>> {
    const headers: Record<string, string> = { ...options.headers };
    if (options.body !== undefined) headers['Content-Type'] = 'application/json';
    if (options.token) headers.Authorization = `Bearer ${options.token}`;
    const response = await fetch(`${service.origin}${path}`, {
      method,
      headers,
      body: options.body === undefined ? undefined : JSON.stringify(options.body),
    });
    const text = await response.text();
    return { status: response.status, body: text ? JSON.parse(text) : undefined, headers: response.headers };
  };
}

/** One hub event a route raised. */
export interface PublishedEvent {
  target: string;
  payload: any;
  audience: EventAudience;
}

/** Hands every event the routes raise to `record`, and still delivers it. */
export function tapPublished(service: RunningService, record: (event: PublishedEvent) => void): void {
  const publish = service.core.publish;
  service.core.publish = (target, payload, audience) => {
    record({ target, payload, audience });
    publish(target, payload, audience);
  };
}
