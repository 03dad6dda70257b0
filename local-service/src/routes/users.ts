import type { Handler, RequestContext } from '../core.js';
import { me } from '../core.js';
import { ApiError, bodyObject, ok } from '../http.js';
import { friendshipsOf } from '../access/socialRules.js';
import { publicUser } from '../sessions.js';
import type { Presence, State, UserRecord } from '../records/state.js';
import { maxDisplayNameLength } from './auth.js';
import { checkNameCharacters } from '../text/nameRules.js';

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
    changes.displayName = checkNameCharacters(name);
  }
  if ('allowDirectMessagesFromNonFriends' in body) {
    if (typeof body.allowDirectMessagesFromNonFriends !== 'boolean') throw invalid('Expected a boolean.');
    changes.allowDirectMessagesFromNonFriends = body.allowDirectMessagesFromNonFriends;
  }
  const statusChanged = changes.status !== undefined && changes.status !== user.status;
  const nameChanged = changes.displayName !== undefined && changes.displayName !== user.displayName;
  Object.assign(user, changes);
  const state = ctx.core.state;
  if (statusChanged) {
    const presence = { userId: user.id, status: user.status };
    ctx.core.publish('PresenceChanged', presence, { userIds: [...serverPeersOf(state, user.id)] });
    ctx.core.publish('FriendPresenceChanged', presence, { userIds: friendIdsOf(state, user.id) });
  }
  if (nameChanged) publishProfileUpdate(ctx, user);
  return ok(publicUser(user));
};

/** Tells the user, the people in their servers and their friends about a new name or picture. */
export function publishProfileUpdate(ctx: RequestContext, user: UserRecord): void {
  const state = ctx.core.state;
  const audience = new Set([user.id, ...serverPeersOf(state, user.id), ...friendIdsOf(state, user.id)]);
  ctx.core.publish(
    'UserProfileUpdated',
    { userId: user.id, displayName: user.displayName, avatarUrl: user.avatarUrl, username: user.username },
    { userIds: [...audience] },
  );
}

/** Everyone who shares a server with the user, the user left out. */
function serverPeersOf(state: State, userId: string): Set<string> {
  const peers = new Set<string>();
  for (const members of state.members.values()) {
    if (!members.has(userId)) continue;
    for (const peerId of members.keys()) if (peerId !== userId) peers.add(peerId);
  }
  return peers;
}

function friendIdsOf(state: State, userId: string): string[] {
  return friendshipsOf(state, userId).map(({ friendId }) => friendId);
}

export const userHandlers: Record<string, Handler> = {
  'PATCH /api/users/me': updateMe,
};
