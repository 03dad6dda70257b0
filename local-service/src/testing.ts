import { afterAll, afterEach, beforeAll, beforeEach } from 'vitest';
import type { EventAudience } from './core.js';
import { fixtureCredentials } from './fixtures.js';
import { RawHubClient } from './hub/testing.js';
import { startLocalService } from './server.js';
import type { RunningService, StartOptions } from './server.js';

interface JsonAnswer<T = any> {
  status: number;
  body: T;
  headers: Headers;
}

interface JsonOptions {
  body?: unknown;
  token?: string;
  headers?: Record<string, string>;
}

type JsonCall = <T = any>(method: string, path: string, options?: JsonOptions) => Promise<JsonAnswer<T>>;

/** A small JSON client for tests against a running service. */
export function jsonClient(service: RunningService): JsonCall {
  return async function call<T = any>(method: string, path: string, options: JsonOptions = {}): Promise<JsonAnswer<T>> {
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

/** A fixture user, by login name. */
export type Who = keyof typeof fixtureCredentials;

/** Signs a fixture user in and answers the access token. */
export async function tokenOf(call: JsonCall, who: Who): Promise<string> {
  return (await call('POST', '/api/auth/login', { body: fixtureCredentials[who] })).body.accessToken;
}

/** One hub event a route raised. */
interface PublishedEvent {
  target: string;
  payload: any;
  audience: EventAudience;
}

/** Hands every event the routes raise to `record`, and still delivers it. */
function tapPublished(service: RunningService, record: (event: PublishedEvent) => void): void {
  const publish = service.core.publish;
  service.core.publish = (target, payload, audience) => {
    record({ target, payload, audience });
    publish(target, payload, audience);
  };
}

/** Posts a presigned upload form as a browser does: the fields in order, then the file. */
export function postUploadForm(uploadUrl: string, fields: Record<string, string>, file: { bytes: Buffer; type: string; name: string }): Promise<Response> {
  const form = new FormData();
  for (const [name, value] of Object.entries(fields)) form.append(name, value);
  form.append('file', new Blob([file.bytes], { type: file.type }), file.name);
  return fetch(uploadUrl, { method: 'POST', body: form });
}

interface LocalServiceOptions {
  /** Started with these settings instead of the defaults. */
  start?: StartOptions;
  /** Who is signed in before each test; every fixture user by default. */
  signIn?: readonly Who[];
}

/** What a test file gets from `useLocalService`; valid inside tests and hooks. */
interface LocalServiceKit {
  readonly service: RunningService;
  call: JsonCall;
  /** Request options with the token of a user signed in for this test (and a body, when given). */
  as(who: Who, body?: unknown): JsonOptions;
  /** The events the routes raised in this test, oldest first. */
  readonly published: PublishedEvent[];
  /** A hub client of the user (this test's token, or a fresh sign-in), closed after the test. */
  hub(who: Who, options?: { handshake?: boolean }): Promise<RawHubClient>;
}

/**
 * One local service for the test file, reset to the demo fixtures before each
 * test with the fixture users signed in and the published events forgotten.
 * Call it at the top of the file: it registers the hooks there.
 */
export function useLocalService(options: LocalServiceOptions = {}): LocalServiceKit {
  const signIn = options.signIn ?? (Object.keys(fixtureCredentials) as Who[]);
  let running: RunningService | undefined;
  const tokens = new Map<Who, string>();
  const published: PublishedEvent[] = [];
  const hubs: RawHubClient[] = [];

  const service = (): RunningService => {
    if (!running) throw new Error('The local service runs only inside the tests of the file.');
    return running;
  };
  const call: JsonCall = (method, path, callOptions) => jsonClient(service())(method, path, callOptions);
  const tokenFor = (who: Who): string => {
    const signedIn = tokens.get(who);
    if (signedIn === undefined) throw new Error(`${who} is not signed in for this test.`);
    return signedIn;
  };

  beforeAll(async () => {
    running = await startLocalService(options.start);
    tapPublished(running, (event) => published.push(event));
  });
  afterAll(() => running?.stop());
  beforeEach(async () => {
    await call('POST', '/__test__/reset');
    tokens.clear();
    for (const who of signIn) tokens.set(who, await tokenOf(call, who));
    published.length = 0;
  });
  afterEach(() => {
    for (const hub of hubs.splice(0)) hub.close();
  });

  return {
    get service() {
      return service();
    },
    call,
    as: (who, body) => ({ token: tokenFor(who), body }),
    published,
    hub: async (who, connectOptions) => {
      const hub = await RawHubClient.connect(service().origin, tokens.get(who) ?? (await tokenOf(call, who)), connectOptions);
      hubs.push(hub);
      return hub;
    },
  };
}
