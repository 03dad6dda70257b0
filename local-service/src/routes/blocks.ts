// Blocking someone (which also ends a friendship or request between the two)
// and lifting a block.
import type { Handler, RequestContext } from '../core.js';
import { me, nowIso } from '../core.js';
import { ApiError, bodyObject, ok } from '../http.js';
import { textField } from '../access/socialRules.js';
import { socialOf } from '../records/socialState.js';
import type { State } from '../records/state.js';

function knownUser(state: State, userId: string | undefined) {
  const user = userId ? state.users.get(userId) : undefined;
  if (!user) throw new ApiError(404, 'friends.user_not_found', 'The user could not be found.');
  return user;
}

/** Both people reload their overview: the block lists, and any friendship it ended. */
function announceBlock(ctx: RequestContext, blockerId: string, blockedId: string): void {
  ctx.core.publish('UserBlockUpdated', { userId: blockedId }, { userId: blockerId });
  ctx.core.publish('UserBlockUpdated', { userId: blockerId }, { userId: blockedId });
}

const block: Handler = (ctx) => {
  const state = ctx.core.state;
  const social = socialOf(state);
  const blocker = me(ctx);
  const targetUserId = textField(bodyObject(ctx.body), 'targetUserId');
  if (!targetUserId) throw new ApiError(400, 'request.invalid_body', 'targetUserId is required.');
  if (targetUserId === blocker.id) throw new ApiError(400, 'friends.cannot_block_self', 'You cannot block yourself.');
  const target = knownUser(state, targetUserId);

  let entry = social.blocks.find((existing) => existing.blockerId === blocker.id && existing.blockedId === target.id);
  if (!entry) {
    entry = { blockerId: blocker.id, blockedId: target.id, createdAt: nowIso(ctx.core) };
    social.blocks.push(entry);
  }
  for (const [id, friendship] of social.friendships) {
    const between =
      (friendship.requesterId === blocker.id && friendship.addresseeId === target.id) ||
      (friendship.requesterId === target.id && friendship.addresseeId === blocker.id);
    if (between) social.friendships.delete(id);
  }
  announceBlock(ctx, blocker.id, target.id);
  return ok({
    userId: target.id,
    username: target.username,
    displayName: target.displayName,
    avatarUrl: target.avatarUrl,
    blockedAt: entry.createdAt,
  });
};

/** Lifting a block that is not there is no error: the outcome is the same. */
const unblock: Handler = (ctx) => {
  const social = socialOf(ctx.core.state);
  const blocker = me(ctx);
  const target = knownUser(ctx.core.state, ctx.params.userId);
  const before = social.blocks.length;
  social.blocks = social.blocks.filter((entry) => !(entry.blockerId === blocker.id && entry.blockedId === target.id));
  if (social.blocks.length !== before) announceBlock(ctx, blocker.id, target.id);
  return ok();
};

export const blockHandlers: Record<string, Handler> = {
  'POST /api/friends/blocks': block,
  'DELETE /api/friends/blocks/{userId}': unblock,
};
