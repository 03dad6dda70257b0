import type { IncomingHttpHeaders } from 'node:http';
import type { Clock } from './clock.js';
import type { FailureQueue } from './failures.js';
import type { FixtureSet } from './fixtures.js';
import type { HttpMethod, Reply } from './http.js';
import { ApiError } from './http.js';
import type { RequestLog } from './requestLog.js';
import type { Sessions, TokenLifetimes } from './sessions.js';
import type { ServiceSettings } from './settings.js';
import type { State, UserRecord } from './records/state.js';

/** Who receives a hub event raised by a route. `except` leaves one connection out. */
export type EventAudience = (
  | { all: true }
  | { userId: string }
  | { userIds: readonly string[] }
  | { group: string }
  | { serverId: string }
  | { channelId: string }
  | { conversationId: string }
  /** The channel's group, and the server group's members who may see the channel (unread counts need it). */
  | { channelViewers: string }
) & { except?: string };

/** An event's payload, or one made for each receiving user (a reaction list says whether they reacted). */
type EventPayload = unknown | ((userId: string) => unknown);

/** Raises a realtime event, as the real service does after the action that causes it. */
type EventPublisher = (target: string, payload: EventPayload, audience: EventAudience) => void;

/** Everything a handler may touch. `state` is replaced wholesale on reset. */
export interface ServiceCore {
  state: State;
  readonly clock: Clock;
  readonly sessions: Sessions;
  readonly settings: ServiceSettings;
  /**
   * The service's own address, set once it listens. Every URL it hands out is
   * built from it, never from a request's Host header, which any caller chooses.
   */
  origin: string;
  readonly lifetimes: TokenLifetimes;
  readonly log: RequestLog;
  readonly failures: FailureQueue;
  readonly fixtures: () => FixtureSet;
  /** Hub events of route handlers; a no-op until the hub is attached. */
  publish: EventPublisher;
}

export interface RequestContext {
  core: ServiceCore;
  method: HttpMethod;
  path: string;
  params: Record<string, string>;
  query: URLSearchParams;
  body: unknown;
  headers: IncomingHttpHeaders;
  /** The signed-in user on routes that need one; null on public routes. */
  user: UserRecord | null;
}

export type Handler = (ctx: RequestContext) => Reply | Promise<Reply>;

export function me(ctx: RequestContext): UserRecord {
  if (!ctx.user) throw new ApiError(401, 'auth.authentication_required', 'Authentication is required.');
  return ctx.user;
}

export function nowIso(core: ServiceCore): string {
  return new Date(core.clock.nowMs()).toISOString();
}
