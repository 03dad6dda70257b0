// A person's profile as the signed-in user sees it, and the signed-in user's
// private note about them.
import type { Handler, RequestContext } from '../core.js';
import { me } from '../core.js';
import { ApiError, bodyObject, ok } from '../http.js';
import { directConversationOf, friendshipsOf } from '../access/socialRules.js';
import type { State, UserRecord } from '../records/state.js';
import { maxNoteLength, readNote, writeNote } from '../records/userNotes.js';

function subjectOf(ctx: RequestContext): UserRecord {
  const user = ctx.core.state.users.get(ctx.params.userId ?? '');
  if (!user) throw new ApiError(404, 'users.user_not_found', 'The user could not be found.');
  return user;
}

/** The ids of everyone the user is friends with, mapped to when the friendship began. */
function friendsOf(state: State, userId: string): Map<string, string | null> {
  return new Map(friendshipsOf(state, userId).map(({ friendId, friendship }) => [friendId, friendship.acceptedAt]));
}

function serverIdsOf(state: State, userId: string): string[] {
  return [...state.members.entries()].filter(([, members]) => members.has(userId)).map(([serverId]) => serverId);
}

const byName = (a: { name: string }, b: { name: string }) => a.name.localeCompare(b.name);

// For the user's own profile the "mutual" lists are simply their own servers and friends.
const profile: Handler = (ctx) => {
  const state = ctx.core.state;
  const viewer = me(ctx);
  const subject = subjectOf(ctx);
  const self = viewer.id === subject.id;
  const viewerFriends = friendsOf(state, viewer.id);
  const subjectServers = new Set(serverIdsOf(state, subject.id));
  const subjectFriends = self ? viewerFriends : friendsOf(state, subject.id);

  const mutualServers = serverIdsOf(state, viewer.id)
    .filter((serverId) => subjectServers.has(serverId))
    .map((serverId) => {
      const server = state.servers.get(serverId)!;
      return { serverId, name: server.name, iconUrl: server.iconUrl, memberCount: state.members.get(serverId)?.size ?? 0 };
    })
    .sort(byName);
  const mutualFriends = [...viewerFriends.keys()]
    .filter((userId) => userId !== subject.id && subjectFriends.has(userId))
    .map((userId) => state.users.get(userId))
    .filter((user): user is UserRecord => user !== undefined)
    .map((user) => ({ userId: user.id, username: user.username, displayName: user.displayName, avatarUrl: user.avatarUrl }))
    .sort((a, b) => a.displayName.localeCompare(b.displayName));

  const isFriend = !self && viewerFriends.has(subject.id);
  return ok({
    userId: subject.id,
    username: subject.username,
    displayName: subject.displayName,
    avatarUrl: subject.avatarUrl,
    status: subject.status,
    isCurrentUser: self,
    isBot: subject.isBot,
    isFriend,
    friendsSince: isFriend ? (viewerFriends.get(subject.id) ?? null) : null,
    directConversationId: directConversationOf(state, viewer.id, subject.id)?.id ?? null,
    mutualServers,
    mutualFriends,
  });
};

const getNote: Handler = (ctx) => {
  const subject = subjectOf(ctx);
  return ok({ content: readNote(ctx.core.state, me(ctx).id, subject.id) });
};

const saveNote: Handler = (ctx) => {
  const subject = subjectOf(ctx);
  const body = bodyObject(ctx.body);
  const content = body.content ?? '';
  if (typeof content !== 'string') throw new ApiError(400, 'request.invalid_body', 'The note must be a text.');
  const trimmed = content.trim();
  if (trimmed.length > maxNoteLength) {
    throw new ApiError(400, 'request.invalid_body', `The note must have at most ${maxNoteLength} characters.`);
  }
  return ok({ content: writeNote(ctx.core.state, me(ctx).id, subject.id, trimmed) });
};

export const profileHandlers: Record<string, Handler> = {
  'GET /api/users/{userId}/profile': profile,
  'GET /api/users/{userId}/note': getNote,
  'PUT /api/users/{userId}/note': saveNote,
};
