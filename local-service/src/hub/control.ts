import { ApiError, isObject, ok } from '../http.js';
import type { Reply } from '../http.js';
import type { Audience, ChatHub, DropOptions, InvocationFault } from './hub.js';

export const hubControlPrefix = '/__test__/hub/';

function text(body: Record<string, unknown>, key: string): string | undefined {
  const value = body[key];
  if (value === undefined) return undefined;
  if (typeof value !== 'string' || value === '') throw new ApiError(400, 'control.invalid_body', `${key} must be a non-empty text.`);
  return value;
}

function audienceOf(body: Record<string, unknown>): Audience {
  const except = text(body, 'except');
  const withExcept = <T extends object>(audience: T) => (except ? { ...audience, except } : audience);
  if (body.all === true) return withExcept({ all: true as const });
  for (const key of ['userId', 'connectionId', 'group', 'serverId', 'channelId', 'conversationId', 'channelViewers'] as const) {
    const value = text(body, key);
    if (value !== undefined) return withExcept({ [key]: value } as Audience);
  }
  throw new ApiError(
    400,
    'control.invalid_body',
    'Name the audience: all, userId, connectionId, group, serverId, channelId or conversationId.',
  );
}

/**
 * The hub's control routes under /__test__/hub/:
 * - GET connections[?userId&includeClosed=1]: connections with their groups;
 * - GET invocations[?connectionId&userId&method], DELETE invocations;
 * - POST emit {target, payload, audience…}: a server event to a user, group, connection or everyone;
 * - POST drop {all | userId | connectionId, mode: "abort" | "close", allowReconnect?, error?};
 * - POST fail-next {method, error? | delayMs? | hold?, userId?, count?}, DELETE fail-next;
 * - POST release {id?}: lets held invocations run.
 */
export function handleHubControl(hub: ChatHub, method: string, path: string, query: URLSearchParams, body: unknown): Reply {
  const input = isObject(body) ? body : {};
  const route = `${method} ${path.slice(hubControlPrefix.length)}`;
  switch (route) {
    case 'GET connections':
      return ok({
        connections: hub.connectionList({
          userId: query.get('userId') ?? undefined,
          includeClosed: query.get('includeClosed') === '1',
        }),
      });
    case 'GET invocations':
      return ok({
        invocations: hub.invocations({
          connectionId: query.get('connectionId') ?? undefined,
          userId: query.get('userId') ?? undefined,
          method: query.get('method') ?? undefined,
        }),
      });
    case 'DELETE invocations':
      hub.clearInvocations();
      return ok();
    case 'POST emit': {
      const target = text(input, 'target');
      if (!target) throw new ApiError(400, 'control.invalid_body', 'Expected {target, payload, …audience}.');
      return ok({ delivered: hub.emit(target, input.payload ?? {}, audienceOf(input)) });
    }
    case 'POST drop': {
      const mode = input.mode ?? 'abort';
      if (mode !== 'abort' && mode !== 'close') throw new ApiError(400, 'control.invalid_body', 'mode is "abort" or "close".');
      const options: DropOptions = { mode };
      if (typeof input.allowReconnect === 'boolean') options.allowReconnect = input.allowReconnect;
      if (typeof input.error === 'string') options.error = input.error;
      const selector = { all: input.all === true, userId: text(input, 'userId'), connectionId: text(input, 'connectionId') };
      if (!selector.all && !selector.userId && !selector.connectionId) {
        throw new ApiError(400, 'control.invalid_body', 'Name what to drop: all, userId or connectionId.');
      }
      return ok({ dropped: hub.drop(selector, options) });
    }
    case 'POST fail-next':
      return ok({ id: hub.failNext(input as unknown as InvocationFault) });
    case 'DELETE fail-next':
      hub.clearFaults();
      return ok();
    case 'POST release': {
      const id = input.id;
      if (id !== undefined && typeof id !== 'number') throw new ApiError(400, 'control.invalid_body', 'id must be a number.');
      return ok({ released: hub.release(id) });
    }
    default:
      throw new ApiError(404, 'control.not_found', 'No such control route.');
  }
}
