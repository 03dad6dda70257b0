// Starting a group conversation with friends.
import type { Handler } from '../core.js';
import { me, nowIso } from '../core.js';
import { ApiError, bodyObject, ok } from '../http.js';
import { conversationSummary } from '../wire/messages.js';
import { areFriends, blockedBetween } from '../access/socialRules.js';
import { socialOf } from '../records/socialState.js';
import { newId } from '../records/state.js';
import { checkNameCharacters } from '../text/nameRules.js';

/** Everyone in the group, its creator included. */
export const maxGroupMembers = 10;
const maxGroupNameLength = 100;

/** A group's name from a body: undefined when none is given, null when it is blank. */
export function groupName(value: unknown): string | null | undefined {
  if (value === undefined || value === null) return undefined;
  if (typeof value !== 'string' || value.trim().length > maxGroupNameLength) {
    throw new ApiError(400, 'conversations.name_invalid', `A group name is a text of at most ${maxGroupNameLength} characters.`);
  }
  return checkNameCharacters(value.trim()) || null;
}

const create: Handler = (ctx) => {
  const state = ctx.core.state;
  const owner = me(ctx);
  const body = bodyObject(ctx.body);
  const ids = body.memberUserIds;
  if (!Array.isArray(ids) || !ids.every((id) => typeof id === 'string' && id !== '')) {
    throw new ApiError(400, 'conversations.members_required', 'memberUserIds must be a list of user ids.');
  }
  const others = [...new Set(ids as string[])].filter((id) => id !== owner.id);
  if (others.length === 0) throw new ApiError(400, 'conversations.members_required', 'Choose at least one friend.');
  if (others.length + 1 > maxGroupMembers) {
    throw new ApiError(400, 'conversations.too_many_members', `A group holds at most ${maxGroupMembers} people.`, { max: maxGroupMembers });
  }
  const name = groupName(body.name) ?? null;
  for (const id of others) {
    if (!state.users.has(id)) throw new ApiError(404, 'conversations.member_not_found', 'A chosen user could not be found.');
    if (!areFriends(state, owner.id, id) || blockedBetween(state, owner.id, id)) {
      throw new ApiError(403, 'conversations.member_not_friend', 'Groups open only with accepted friends.');
    }
  }

  const now = nowIso(ctx.core);
  const conversation = {
    id: newId(),
    type: 'group' as const,
    name,
    ownerId: owner.id,
    memberIds: [owner.id, ...others],
    createdAt: now,
    updatedAt: now,
  };
  socialOf(state).conversations.set(conversation.id, conversation);
  ctx.core.publish('ConversationUpdated', { conversationId: conversation.id }, { userIds: others });
  return ok(conversationSummary(state, conversation));
};

export const groupHandlers: Record<string, Handler> = {
  'POST /api/conversations/group': create,
};
