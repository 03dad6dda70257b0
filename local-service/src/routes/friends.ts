// The friends overview: friends, requests both ways, and blocks both ways.
import type { Handler } from '../core.js';
import { me } from '../core.js';
import { ok } from '../http.js';
import { directConversationOf, friendshipsOf } from '../access/socialRules.js';
import type { FriendshipRecord } from '../records/socialState.js';
import { socialOf } from '../records/socialState.js';
import type { State } from '../records/state.js';

function person(state: State, userId: string) {
  const user = state.users.get(userId);
  return {
    userId,
    username: user?.username ?? 'unknown',
    displayName: user?.displayName ?? 'Unknown user',
    avatarUrl: user?.avatarUrl ?? null,
    status: user?.status ?? 'offline',
  };
}

const newestFirst = (a: { createdAt: string }, b: { createdAt: string }) => b.createdAt.localeCompare(a.createdAt);

function blockedEntry(state: State, userId: string, blockedAt: string) {
  const { status: _status, ...rest } = person(state, userId);
  return { ...rest, blockedAt };
}

const overview: Handler = (ctx) => {
  const state = ctx.core.state;
  const social = socialOf(state);
  const userId = me(ctx).id;
  const friendships = [...social.friendships.values()];
  const request = (friendship: FriendshipRecord, otherId: string) => ({
    friendshipId: friendship.id,
    createdAt: friendship.createdAt,
    user: person(state, otherId),
  });
  return ok({
    friends: friendshipsOf(state, userId).map(({ friendId, friendship }) => ({
      ...person(state, friendId),
      directConversationId: directConversationOf(state, userId, friendId)?.id ?? null,
      friendsSince: friendship.acceptedAt,
    })),
    incomingRequests: friendships
      .filter((friendship) => friendship.status === 'pending' && friendship.addresseeId === userId)
      .sort(newestFirst)
      .map((friendship) => request(friendship, friendship.requesterId)),
    outgoingRequests: friendships
      .filter((friendship) => friendship.status === 'pending' && friendship.requesterId === userId)
      .sort(newestFirst)
      .map((friendship) => request(friendship, friendship.addresseeId)),
    blockedUsers: social.blocks.filter((block) => block.blockerId === userId).map((block) => blockedEntry(state, block.blockedId, block.createdAt)),
    blockedByUsers: social.blocks.filter((block) => block.blockedId === userId).map((block) => blockedEntry(state, block.blockerId, block.createdAt)),
  });
};

export const friendHandlers: Record<string, Handler> = {
  'GET /api/friends': overview,
};
