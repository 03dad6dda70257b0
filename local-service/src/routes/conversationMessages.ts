// Writing in a conversation: send and react, each raising its hub event to the
// conversation's group; a sent message also notifies the other members.
import type { Handler, RequestContext } from '../core.js';
import { me } from '../core.js';
import { ApiError, bodyObject, ok } from '../http.js';
import { memberConversation } from '../access/routeGuards.js';
import { messageAnswer } from '../wire/messages.js';
import type { ConversationRecord, MessageRecord } from '../records/socialState.js';
import { socialOf } from '../records/socialState.js';
import { newId } from '../records/state.js';
import { maxMessageLength } from './channelMessageActions.js';
import { notifyConversationMessage } from './conversationNotifications.js';
import { attachedPreview } from './linkPreviews.js';
import { nextMessageTime, reactionKeyOf, reactionList, toggleReaction } from './messageWriting.js';

function blockedBetween(ctx: RequestContext, conversation: ConversationRecord, userId: string): boolean {
  if (conversation.type !== 'direct') return false;
  const others = new Set(conversation.memberIds.filter((id) => id !== userId));
  return socialOf(ctx.core.state).blocks.some(
    (block) => (block.blockerId === userId && others.has(block.blockedId)) || (others.has(block.blockerId) && block.blockedId === userId),
  );
}

const send: Handler = (ctx) => {
  const conversation = memberConversation(ctx);
  const userId = me(ctx).id;
  if (blockedBetween(ctx, conversation, userId)) throw new ApiError(403, 'messages.direct_message_blocked', 'You cannot write to this user.');
  const body = bodyObject(ctx.body);
  const content = typeof body.content === 'string' ? body.content.trim() : '';
  if (!content) throw new ApiError(400, 'messages.content_required', 'A message needs content.');
  if (content.length > maxMessageLength) throw new ApiError(400, 'messages.content_invalid', `A message has at most ${maxMessageLength} characters.`);
  const state = ctx.core.state;
  const social = socialOf(state);
  const message: MessageRecord = {
    id: newId(),
    channelId: null,
    conversationId: conversation.id,
    authorId: userId,
    content,
    createdAt: nextMessageTime(ctx.core, social),
    editedAt: null,
    isDeleted: false,
    pinnedAt: null,
    replyToMessageId: null,
    linkPreview: body.suppressLinkPreview === true ? null : attachedPreview(body.linkPreview, content),
    attachments: [],
    reactions: [],
  };
  social.messages.set(message.id, message);
  conversation.updatedAt = message.createdAt;
  ctx.core.publish('ConversationMessageCreated', (viewerId: string) => messageAnswer(state, message, viewerId), {
    conversationId: conversation.id,
  });
  // The inboxes of every member show the new last message.
  ctx.core.publish('ConversationUpdated', { conversationId: conversation.id }, { userIds: conversation.memberIds });
  notifyConversationMessage(ctx.core, message, conversation);
  return ok(messageAnswer(state, message, userId));
};

function react(adding: boolean): Handler {
  return (ctx) => {
    const conversation = memberConversation(ctx);
    const message = socialOf(ctx.core.state).messages.get(ctx.params.messageId ?? '');
    if (!message || message.conversationId !== conversation.id || message.isDeleted) {
      throw new ApiError(404, 'messages.message_not_found', 'The message could not be found.');
    }
    const userId = me(ctx).id;
    if (toggleReaction(message, reactionKeyOf(ctx.body), userId, adding)) {
      ctx.core.publish(
        'ConversationMessageReactionUpdated',
        (viewerId: string) => ({ conversationId: conversation.id, messageId: message.id, reactions: reactionList(message, viewerId) }),
        { conversationId: conversation.id },
      );
    }
    return ok({ reactions: reactionList(message, userId) });
  };
}

export const conversationMessageHandlers: Record<string, Handler> = {
  'POST /api/conversations/{conversationId}/messages': send,
  'PUT /api/conversations/{conversationId}/messages/{messageId}/reactions/me': react(true),
  'DELETE /api/conversations/{conversationId}/messages/{messageId}/reactions/me': react(false),
};
