// The user search, friend requests (send, accept, reject, withdraw) and
// removing a friend. Every change reaches both people live: the hub tells each
// of them to reload their friends overview, and a new request or an accepted
// one also leaves a notification for the other person.
import { randomUUID } from 'node:crypto';
import type { Handler, RequestContext } from '../core.js';
import { me, nowIso } from '../core.js';
import { ApiError, bodyObject, ok } from '../http.js';
import { notificationAnswer } from '../wire/notifications.js';
import { blockedBetween, directConversationOf } from '../access/socialRules.js';
import type { FriendshipRecord, NotificationRecord, SocialData } from '../records/socialState.js';
import { socialOf } from '../records/socialState.js';
import type { State, UserRecord } from '../records/state.js';

const minSearchLength = 2;
const maxSearchResults = 20;

type Relationship = 'friends' | 'blocked' | 'none' | 'rejected' | 'incoming' | 'outgoing';

function between(friendship: FriendshipRecord, a: string, b: string): boolean {
  return (friendship.requesterId === a && friendship.addresseeId === b) || (friendship.requesterId === b && friendship.addresseeId === a);
}

function friendshipBetween(social: SocialData, a: string, b: string): FriendshipRecord | undefined {
  return [...social.friendships.values()].find((friendship) => between(friendship, a, b));
}

/** Only the blocker sees a block; the blocked person learns nothing of it here. */
function blockedByViewer(state: State, viewerId: string, otherId: string): boolean {
  return socialOf(state).blocks.some((block) => block.blockerId === viewerId && block.blockedId === otherId);
}

function relationship(state: State, viewerId: string, otherId: string): { relationshipState: Relationship; friendshipId: string | null } {
  if (blockedByViewer(state, viewerId, otherId)) return { relationshipState: 'blocked', friendshipId: null };
  const friendship = friendshipBetween(socialOf(state), viewerId, otherId);
  if (!friendship) return { relationshipState: 'none', friendshipId: null };
  if (friendship.status === 'accepted') return { relationshipState: 'friends', friendshipId: null };
  if (friendship.status === 'rejected') return { relationshipState: 'rejected', friendshipId: null };
  return { relationshipState: friendship.requesterId === viewerId ? 'outgoing' : 'incoming', friendshipId: friendship.id };
}

function person(user: UserRecord) {
  return { userId: user.id, username: user.username, displayName: user.displayName, avatarUrl: user.avatarUrl, status: user.status };
}

/** Tells both people to reload their overview; the caller's other tabs follow too. */
function announceFriendship(ctx: RequestContext, friendship: FriendshipRecord): void {
  const conversationId = directConversationOf(ctx.core.state, friendship.requesterId, friendship.addresseeId)?.id;
  const payload = { friendshipId: friendship.id, ...(conversationId ? { directConversationId: conversationId } : {}) };
  ctx.core.publish('FriendshipUpdated', payload, { userIds: [friendship.requesterId, friendship.addresseeId] });
}

function notify(ctx: RequestContext, userId: string, type: string, friendship: FriendshipRecord, actor: UserRecord, title: string): void {
  const state = ctx.core.state;
  const record: NotificationRecord = {
    id: randomUUID(),
    userId,
    type,
    friendshipId: friendship.id,
    serverId: null,
    channelId: null,
    messageId: null,
    conversationId: null,
    conversationMessageId: null,
    actorId: actor.id,
    title,
    body: null,
    isRead: false,
    createdAt: nowIso(ctx.core),
    readAt: null,
  };
  socialOf(state).notifications.set(record.id, record);
  ctx.core.publish('NotificationCreated', notificationAnswer(state, record), { userId });
}

function searchable(user: UserRecord, needle: string): boolean {
  return user.username.toLowerCase().includes(needle) || user.displayName.toLowerCase().includes(needle);
}

const search: Handler = (ctx) => {
  const state = ctx.core.state;
  const viewer = me(ctx);
  const query = (ctx.query.get('q') ?? '').trim();
  if (query.length < minSearchLength) {
    throw new ApiError(400, 'request.invalid_query', `q must hold at least ${minSearchLength} characters.`);
  }
  const needle = query.toLowerCase();
  const found = [...state.users.values()]
    .filter((user) => user.id !== viewer.id && !user.isBot && searchable(user, needle))
    // Exact user names first, then by name.
    .sort((a, b) => Number(b.username === needle) - Number(a.username === needle) || a.displayName.localeCompare(b.displayName) || a.id.localeCompare(b.id))
    .slice(0, maxSearchResults);
  return ok(found.map((user) => ({ ...person(user), ...relationship(state, viewer.id, user.id) })));
};

function targetUser(state: State, body: Record<string, unknown>): UserRecord {
  const targetUserId = body.targetUserId;
  if (typeof targetUserId !== 'string' || targetUserId === '') {
    throw new ApiError(400, 'request.invalid_body', 'targetUserId must be a user id.');
  }
  const target = state.users.get(targetUserId);
  if (!target || target.isBot) throw new ApiError(404, 'friends.user_not_found', 'The user could not be found.');
  return target;
}

const sendRequest: Handler = (ctx) => {
  const state = ctx.core.state;
  const social = socialOf(state);
  const sender = me(ctx);
  const target = targetUser(state, bodyObject(ctx.body));
  if (target.id === sender.id) throw new ApiError(400, 'friends.cannot_add_self', 'You cannot send yourself a friend request.');
  if (blockedBetween(state, sender.id, target.id)) {
    throw new ApiError(403, 'friends.user_blocked', 'A friend request cannot be sent between these users.');
  }
  const existing = friendshipBetween(social, sender.id, target.id);
  if (existing?.status === 'accepted') throw new ApiError(409, 'friends.already_friends', 'You are already friends.');
  if (existing?.status === 'pending') {
    throw existing.requesterId === sender.id
      ? new ApiError(409, 'friends.request_already_sent', 'A friend request is already waiting for an answer.')
      : new ApiError(409, 'friends.request_already_received', 'This user already sent you a friend request.');
  }
  // A rejected request may be sent again; it starts over.
  if (existing) social.friendships.delete(existing.id);

  const friendship: FriendshipRecord = {
    id: randomUUID(),
    requesterId: sender.id,
    addresseeId: target.id,
    status: 'pending',
    createdAt: nowIso(ctx.core),
    acceptedAt: null,
  };
  social.friendships.set(friendship.id, friendship);
  notify(ctx, target.id, 'friend_request_received', friendship, sender, `${sender.displayName} sent you a friend request`);
  announceFriendship(ctx, friendship);
  return ok({ friendshipId: friendship.id, createdAt: friendship.createdAt, user: person(target) });
};

/** The caller's pending request by id, from the side named; anyone else learns nothing about it. */
function pendingRequest(ctx: RequestContext, side: 'requesterId' | 'addresseeId'): FriendshipRecord {
  const friendship = socialOf(ctx.core.state).friendships.get(ctx.params.friendshipId ?? '');
  if (!friendship || friendship.status !== 'pending' || friendship[side] !== me(ctx).id) {
    throw new ApiError(404, 'friends.request_not_found', 'The friend request could not be found.');
  }
  return friendship;
}

const acceptRequest: Handler = (ctx) => {
  const state = ctx.core.state;
  const accepter = me(ctx);
  const friendship = pendingRequest(ctx, 'addresseeId');
  friendship.status = 'accepted';
  friendship.acceptedAt = nowIso(ctx.core);
  notify(ctx, friendship.requesterId, 'friend_request_accepted', friendship, accepter, `${accepter.displayName} accepted your friend request`);
  announceFriendship(ctx, friendship);
  const requester = state.users.get(friendship.requesterId);
  return ok({
    friendshipId: friendship.id,
    status: friendship.status,
    friendsSince: friendship.acceptedAt,
    user: requester ? person(requester) : null,
  });
};

const rejectRequest: Handler = (ctx) => {
  const friendship = pendingRequest(ctx, 'addresseeId');
  friendship.status = 'rejected';
  announceFriendship(ctx, friendship);
  return ok();
};

const cancelRequest: Handler = (ctx) => {
  const friendship = pendingRequest(ctx, 'requesterId');
  socialOf(ctx.core.state).friendships.delete(friendship.id);
  announceFriendship(ctx, friendship);
  return ok();
};

const removeFriend: Handler = (ctx) => {
  const social = socialOf(ctx.core.state);
  const userId = me(ctx).id;
  const otherId = ctx.params.userId ?? '';
  const friendship = friendshipBetween(social, userId, otherId);
  if (!friendship || friendship.status !== 'accepted') throw new ApiError(404, 'friends.friend_not_found', 'This user is not your friend.');
  social.friendships.delete(friendship.id);
  // Each side is told whom it lost.
  ctx.core.publish('FriendshipRemoved', { userId: otherId }, { userId });
  ctx.core.publish('FriendshipRemoved', { userId }, { userId: otherId });
  return ok();
};

export const friendRequestHandlers: Record<string, Handler> = {
  'GET /api/friends/search': search,
  'POST /api/friends/requests': sendRequest,
  'POST /api/friends/requests/{friendshipId}/accept': acceptRequest,
  'POST /api/friends/requests/{friendshipId}/reject': rejectRequest,
  'DELETE /api/friends/requests/{friendshipId}': cancelRequest,
  'DELETE /api/friends/{userId}': removeFriend,
};
