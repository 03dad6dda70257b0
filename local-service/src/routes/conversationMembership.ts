// Opening the direct conversation with someone, adding people (a direct
// conversation becomes a group owned by whoever added them) and renaming a group.
import type { Handler, RequestContext } from '../core.js';
import { me, nowIso } from '../core.js';
import { ApiError, bodyObject, ok } from '../http.js';
import { directConversationOf } from '../access/socialRules.js';
import { conversationSummary } from '../wire/messages.js';
import { memberConversation } from '../access/routeGuards.js';
import { areFriends, blockedBetween } from '../access/socialRules.js';
import type { ConversationRecord } from '../records/socialState.js';
import { socialOf } from '../records/socialState.js';
import { newId } from '../records/state.js';
import { groupName, maxGroupMembers } from './groups.js';

function announce(ctx: RequestContext, conversation: ConversationRecord): void {
  ctx.core.publish('ConversationUpdated', { conversationId: conversation.id }, { userIds: conversation.memberIds });
}

const openDirect: Handler = (ctx) => {
  const state = ctx.core.state;
  const user = me(ctx);
  const targetId = ctx.params.userId ?? '';
  const target = state.users.get(targetId);
  if (!target || target.id === user.id) throw new ApiError(404, 'conversations.user_not_found', 'This person could not be found.');
  const existing = directConversationOf(state, user.id, target.id);
  if (existing) return ok(conversationSummary(state, existing));
  if (blockedBetween(state, user.id, target.id)) throw new ApiError(403, 'messages.direct_message_blocked', 'You cannot write to this user.');
  if (!target.allowDirectMessagesFromNonFriends && !areFriends(state, user.id, target.id)) {
    throw new ApiError(403, 'messages.direct_message_disabled', 'This person only takes direct messages from friends.');
  }
  const now = nowIso(ctx.core);
  const conversation: ConversationRecord = {
    id: newId(),
    type: 'direct',
    name: null,
    ownerId: null,
    memberIds: [user.id, target.id],
    createdAt: now,
    updatedAt: now,
  };
  socialOf(state).conversations.set(conversation.id, conversation);
  announce(ctx, conversation);
  return ok(conversationSummary(state, conversation));
};

const addMembers: Handler = (ctx) => {
  const state = ctx.core.state;
  const conversation = memberConversation(ctx);
  const user = me(ctx);
  if (conversation.type === 'group' && conversation.ownerId !== user.id) {
    throw new ApiError(403, 'conversations.not_owner', 'Only the group owner can add people.');
  }
  const body = bodyObject(ctx.body);
  const ids = body.userIds;
  if (!Array.isArray(ids) || !ids.every((id) => typeof id === 'string' && id !== '')) {
    throw new ApiError(400, 'conversations.members_required', 'userIds must be a list of user ids.');
  }
  const added = [...new Set(ids as string[])].filter((id) => !conversation.memberIds.includes(id));
  if (added.length === 0) throw new ApiError(400, 'conversations.members_required', 'Choose at least one friend who is not in the conversation.');
  if (conversation.memberIds.length + added.length > maxGroupMembers) {
    throw new ApiError(400, 'conversations.too_many_members', `A group holds at most ${maxGroupMembers} people.`, { max: maxGroupMembers });
  }
  const name = groupName(body.name);
  for (const id of added) {
    if (!state.users.has(id)) throw new ApiError(404, 'conversations.member_not_found', 'A chosen user could not be found.');
    if (!areFriends(state, user.id, id) || blockedBetween(state, user.id, id)) {
      throw new ApiError(403, 'conversations.member_not_friend', 'Only friends can be added.');
    }
  }
  if (conversation.type === 'direct') {
    conversation.type = 'group';
    conversation.ownerId = user.id;
  }
  conversation.memberIds = [...conversation.memberIds, ...added];
  if (name !== undefined) conversation.name = name;
  conversation.updatedAt = nowIso(ctx.core);
  announce(ctx, conversation);
  return ok(conversationSummary(state, conversation));
};

const rename: Handler = (ctx) => {
  const conversation = memberConversation(ctx);
  if (conversation.type !== 'group') throw new ApiError(400, 'conversations.not_group', 'Only a group has a name.');
  if (conversation.ownerId !== me(ctx).id) throw new ApiError(403, 'conversations.not_owner', 'Only the group owner can rename it.');
  const name = groupName(bodyObject(ctx.body).name);
  if (!name) throw new ApiError(400, 'conversations.name_invalid', 'A group name cannot be empty.');
  conversation.name = name;
  conversation.updatedAt = nowIso(ctx.core);
  announce(ctx, conversation);
  return ok(conversationSummary(ctx.core.state, conversation));
};

export const conversationMembershipHandlers: Record<string, Handler> = {
  'POST /api/conversations/direct/{userId}': openDirect,
  'PATCH /api/conversations/{conversationId}': rename,
  'POST /api/conversations/{conversationId}/members': addMembers,
};
