import type { Handler } from '../core.js';
import { me } from '../core.js';
import { ApiError, bodyObject, ok } from '../http.js';
import { publicUser } from '../sessions.js';
import type { Presence } from '../state.js';
import { maxDisplayNameLength } from './auth.js';

const presences: readonly Presence[] = ['online', 'idle', 'dnd', 'offline'];

function invalid(message: string): ApiError {
  return new ApiError(400, 'request.invalid_body', message);
}

const updateMe: Handler = (ctx) => {
  const user = me(ctx);
  const body = bodyObject(ctx.body);
  // Check everything before changing anything, so a bad field leaves the user as it was.
  const changes: Partial<typeof user> = {};
  if ('status' in body) {
    if (!presences.includes(body.status as Presence)) throw invalid('Unknown status.');
    changes.status = body.status as Presence;
  }
  if ('displayName' in body) {
    const name = typeof body.displayName === 'string' ? body.displayName.trim() : '';
    if (!name || name.length > maxDisplayNameLength) throw invalid('The display name must have 1 to 64 characters.');
    changes.displayName = name;
  }
  if ('allowDirectMessagesFromNonFriends' in body) {
    if (typeof body.allowDirectMessagesFromNonFriends !== 'boolean') throw invalid('Expected a boolean.');
    changes.allowDirectMessagesFromNonFriends = body.allowDirectMessagesFromNonFriends;
  }
  Object.assign(user, changes);
  return ok(publicUser(user));
};

export const userHandlers: Record<string, Handler> = {
  'PATCH /api/users/me': updateMe,
};
