import { createServer } from 'node:http';
import type { IncomingMessage, Server, ServerResponse } from 'node:http';
import type { AddressInfo } from 'node:net';
import { Clock } from './clock.js';
import { Control, handleControl } from './control.js';
import type { ServiceCore } from './core.js';
import { nowIso } from './core.js';
import { applyCors } from './cors.js';
import { FailureQueue } from './failures.js';
import { demoFixtures } from './fixtures.js';
import type { FixtureSet } from './fixtures.js';
import { ApiError, parseJsonBody, readBody, send, splitUrl } from './http.js';
import type { HttpMethod, Reply } from './http.js';
import { RequestLog } from './requestLog.js';
import { compilePath, matchPath, specificity, splitPath } from './router.js';
import { handlers } from './routes/index.js';
import { routeTable } from './routes/table.js';
import type { ServiceRoute } from './routes/table.js';
import { platformBanError, Sessions } from './sessions.js';
import { settingsFromEnv } from './settings.js';
import type { ServiceSettings } from './settings.js';
import { stateFromFixtures } from './seed.js';
import { emptyState } from './records/state.js';
import { handleStorage } from './storage/storageEndpoint.js';
import { ChatHub, handleHubControl, hubControlPrefix } from './hub/index.js';
import { UpdateChannel, updatesControlPath } from './routes/updates.js';
import type { ChatHubOptions } from './hub/index.js';
import { MediaServer } from './media/mediaServer.js';
import { afterAccessChange } from './hub/accessChanges.js';

export interface StartOptions extends Partial<ServiceSettings> {
  /** The data the service starts with and returns to on reset; the demo set by default. */
  fixtures?: () => FixtureSet;
  /** Keep-alive and time-outs of the realtime hub. */
  hub?: ChatHubOptions;
}

export interface RunningService {
  port: number;
  host: string;
  /** http://host:port, the API origin for the client. */
  origin: string;
  control: Control;
  core: ServiceCore;
  /** The realtime hub at /hubs/chat. */
  hub: ChatHub;
  /** The desktop update endpoint and what it offers. */
  updates: UpdateChannel;
  /** The media server of voice rooms, when the settings turn it on. */
  media: MediaServer | null;
  stop(): Promise<void>;
}

const compiledRoutes = routeTable
  .map((definition) => ({ definition, compiled: compilePath(definition.path) }))
  // Most literal first, so /channels/categories wins over /channels/{channelId}.
  .sort((a, b) => specificity(b.compiled).localeCompare(specificity(a.compiled)));

function findRoute(method: string, segments: string[]) {
  let pathMatched = false;
  for (const route of compiledRoutes) {
    const params = matchPath(route.compiled, segments);
    if (!params) continue;
    pathMatched = true;
    if (route.definition.method === method) return { route: route.definition, params, pathMatched };
  }
  return { route: null as ServiceRoute | null, params: {} as Record<string, string>, pathMatched };
}

function notImplemented(route: ServiceRoute): ApiError {
  return new ApiError(501, 'local.not_implemented', `${route.method} ${route.path} is not implemented by the local service yet.`);
}

const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

function createHandler(core: ServiceCore, control: Control, hub: ChatHub, updates: UpdateChannel, media: MediaServer | null) {
  return async (req: IncomingMessage, res: ServerResponse): Promise<void> => {
    if (applyCors(req, res, core.settings.extraAllowedOrigins)) return;
    const method = (req.method ?? 'GET').toUpperCase();
    const { path, query } = splitUrl(req);

    if (media?.handleHttp(req, res, path)) return;

    // The bucket reads its own (large) bodies.
    if (await handleStorage(core, req, res)) return;

    let raw: Buffer;
    try {
      raw = await readBody(req);
    } catch (error) {
      send(res, errorReply(error));
      return;
    }
    let body: unknown;
    let bodyError: unknown = null;
    try {
      body = parseJsonBody(raw, req.headers['content-type']);
    } catch (error) {
      body = raw.toString('utf8');
      bodyError = error;
    }

    if (updates.handle(res, method, path, core.origin)) return;

    if (path === '/__test__' || path.startsWith('/__test__/')) {
      if (!core.settings.controlApi) {
        send(res, errorReply(new ApiError(404, 'route_not_found', 'Not found.')));
        return;
      }
      try {
        if (bodyError) throw bodyError;
        send(
          res,
          path.startsWith(hubControlPrefix)
            ? handleHubControl(hub, method, path, query, body)
            : path === updatesControlPath
              ? updates.control(method, body)
              : handleControl(control, method, path, query, body),
        );
      } catch (error) {
        send(res, errorReply(error));
      }
      return;
    }

    const segments = splitPath(path);
    const { route, params, pathMatched } = findRoute(method, segments);
    const entry = core.log.arrived(req, { at: core.clock.nowMs(), method, path, query: Object.fromEntries(query), body, bodyText: raw.toString('utf8'), route: route?.path ?? null, params });

    const rule = core.failures.take(method, path);
    if (rule) {
      entry.injected = true;
      if (rule.delayMs) await sleep(rule.delayMs);
      if (rule.drop) {
        req.socket.destroy();
        return;
      }
      if (rule.status !== undefined) {
        const reply: Reply = {
          status: rule.status,
          body: rule.body ?? { code: 'local.injected_failure', message: `Injected ${rule.status}.` },
        };
        entry.status = reply.status;
        send(res, reply);
        return;
      }
    }

    const reply = hub.handlesPath(path)
      ? hub.answerHttp({ method, path, query, headers: req.headers })
      : await answer(core, {
          method,
          path,
          route,
          pathMatched,
          params,
          query,
          body,
          bodyError,
          req,
        });
    entry.status = reply.status;
    if (method !== 'GET' && reply.status < 400 && mayChangeAccess(route)) afterAccessChange(core, hub);
    send(res, reply);
  };
}

/**
 * Only a change to a server (its members, roles, rules, channels, or the
 * server itself) can take a server or a channel away from someone; messages,
 * reactions and read marks cannot.
 */
function mayChangeAccess(route: ServiceRoute | null): boolean {
  return route !== null && route.path.startsWith('/api/servers/');
}

interface Incoming {
  method: string;
  path: string;
  route: ServiceRoute | null;
  pathMatched: boolean;
  params: Record<string, string>;
  query: URLSearchParams;
  body: unknown;
  bodyError: unknown;
  req: IncomingMessage;
}

async function answer(core: ServiceCore, incoming: Incoming): Promise<Reply> {
  try {
    const { route } = incoming;
    if (!route) {
      if (incoming.pathMatched) throw new ApiError(405, 'method_not_allowed', 'Method not allowed.');
      throw new ApiError(404, 'route_not_found', 'Not found.');
    }
    let user = null;
    if (route.access === 'user') {
      user = core.sessions.authenticate(incoming.req.headers.authorization);
      const ban = platformBanError(core.state, user.id);
      if (ban) throw ban;
    }
    if (incoming.bodyError) throw incoming.bodyError;
    const handler = handlers[`${route.method} ${route.path}`];
    if (!handler) throw notImplemented(route);
    return await handler({
      core,
      method: route.method as HttpMethod,
      path: incoming.path,
      params: incoming.params,
      query: incoming.query,
      body: incoming.body,
      headers: incoming.req.headers,
      user,
    });
  } catch (error) {
    return errorReply(error);
  }
}

function errorReply(error: unknown): Reply {
  if (error instanceof ApiError) return { status: error.status, body: error.toBody() };
  console.error('[local-service] handler failed:', error);
  return { status: 500, body: { code: 'local.internal_error', message: 'Internal error.' } };
}

/** Starts the service in this process; port 0 picks a free port. */
export async function startLocalService(options: StartOptions = {}): Promise<RunningService> {
  const { fixtures = demoFixtures, hub: hubOptions, ...overrides } = options;
  const settings: ServiceSettings = { ...settingsFromEnv(), port: 0, ...overrides };
  const clock = new Clock();
  const lifetimes = {
    accessTokenTtlSeconds: settings.accessTokenTtlSeconds,
    refreshTokenTtlSeconds: settings.refreshTokenTtlSeconds,
    handoffCodeTtlSeconds: settings.handoffCodeTtlSeconds,
  };
  // The sessions read the state through `core`, which a reset replaces.
  const sessions = new Sessions(() => core.state, clock, settings.signingSecret, lifetimes);
  const core: ServiceCore = {
    state: emptyState(),
    clock,
    settings,
    origin: `http://${settings.host}:${settings.port}`,
    lifetimes,
    log: new RequestLog(),
    failures: new FailureQueue(),
    fixtures,
    sessions,
    publish: () => {},
  };
  core.state = stateFromFixtures(fixtures(), nowIso(core));
  const control = new Control(core);
  const hub = new ChatHub(core, hubOptions);
  core.publish = (target, payload, audience) => {
    if ('userIds' in audience) {
      for (const userId of new Set(audience.userIds)) hub.emit(target, payload, { userId, except: audience.except });
    } else {
      hub.emit(target, payload, audience);
    }
  };
  const updates = new UpdateChannel();
  const media = settings.media ? new MediaServer(core) : null;
  // A reset also cuts the hub's connections and forgets its logs and faults.
  const resetService = control.reset.bind(control);
  control.reset = (...args: Parameters<Control['reset']>) => {
    resetService(...args);
    hub.reset();
    updates.reset();
    media?.takeListingsAsSeen();
  };
  // A restart ends every connection.
  const restartService = control.restart.bind(control);
  control.restart = () => {
    restartService();
    hub.drop({ all: true });
  };

  const handle = createHandler(core, control, hub, updates, media);
  const server: Server = createServer((req, res) => {
    void handle(req, res)
      .catch((error: unknown) => {
        console.error('[local-service] request failed:', error);
        if (!res.headersSent) send(res, { status: 500, body: { code: 'local.internal_error', message: 'Internal error.' } });
      })
      // Any request may have taken someone out of a voice room or changed what they may send.
      .finally(() => media?.reconcile());
  });
  server.on('upgrade', (req, socket, head) => {
    if (media?.handleUpgrade(req, socket, head)) return;
    if (!hub.handleUpgrade(req, socket, head)) socket.destroy();
  });
  await new Promise<void>((resolve, reject) => {
    server.once('error', reject);
    server.listen(settings.port, settings.host, () => {
      server.off('error', reject);
      resolve();
    });
  });
  const { port } = server.address() as AddressInfo;
  const hostForUrl = settings.host.includes(':') ? `[${settings.host}]` : settings.host;
  core.origin = `http://${hostForUrl}:${port}`;
  return {
    port,
    host: settings.host,
    origin: core.origin,
    control,
    core,
    hub,
    updates,
    media,
    stop: () =>
      new Promise<void>((resolve, reject) => {
        hub.close();
        media?.close();
        server.close((error) => (error ? reject(error) : resolve()));
        server.closeAllConnections();
      }),
  };
}
