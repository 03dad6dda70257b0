// Writing in a text channel: send, edit, delete, react, pin. Each action raises
// the hub event the real service raises, to everyone who may see the channel.
import { permissionsInChannel } from '../access/channelAccess.js';
import type { Handler, RequestContext } from '../core.js';
import { me, nowIso } from '../core.js';
import { ApiError, bodyObject, ok } from '../http.js';
import { messageAnswer } from '../wire/messages.js';
import { readableChannel, writableChannel } from '../access/routeGuards.js';
import type { MessageRecord } from '../records/socialState.js';
import { socialOf } from '../records/socialState.js';
import type { ChannelRecord } from '../records/state.js';
import { newId } from '../records/state.js';
import { attachmentsOf } from './attachments.js';
import { attachedPreview } from './linkPreviews.js';
import { notifyMentions } from './mentionNotifications.js';
import { nextMessageTime, reactionList, reactionKeyOf, toggleReaction } from './messageWriting.js';

export const maxMessageLength = 4000;

function forbidden(message: string): ApiError {
  return new ApiError(403, 'messages.operation_forbidden', message);
}

function permissionsIn(ctx: RequestContext, channel: ChannelRecord) {
  return permissionsInChannel(ctx.core.state, channel, me(ctx).id);
}

/** The route's message, in the route's channel, not deleted. */
function channelMessage(ctx: RequestContext, channel: ChannelRecord): MessageRecord {
  const message = socialOf(ctx.core.state).messages.get(ctx.params.messageId ?? '');
  if (!message || message.channelId !== channel.id || message.isDeleted) {
    throw new ApiError(404, 'messages.message_not_found', 'The message could not be found.');
  }
  return message;
}

/** The trimmed text; empty only where the message carries files. */
function contentOf(body: Record<string, unknown>, allowEmpty = false): string {
  if (allowEmpty && (body.content === undefined || body.content === null)) return '';
  if (typeof body.content !== 'string') throw new ApiError(400, 'messages.content_required', 'A message needs content.');
  const content = body.content.trim();
  if (!content && !allowEmpty) throw new ApiError(400, 'messages.content_required', 'A message needs content.');
  if (content.length > maxMessageLength) throw new ApiError(400, 'messages.content_invalid', `A message has at most ${maxMessageLength} characters.`);
  return content;
}

/** Every viewer gets the message as they see it (their own reactions marked). */
function publishMessage(ctx: RequestContext, target: string, message: MessageRecord): void {
  const state = ctx.core.state;
  ctx.core.publish(target, (viewerId: string) => messageAnswer(state, message, viewerId), { channelViewers: message.channelId! });
}

const send: Handler = (ctx) => {
  const channel = writableChannel(ctx);
  const state = ctx.core.state;
  const user = me(ctx);
  const body = bodyObject(ctx.body);
  const attachments = attachmentsOf(ctx, channel, body.attachments);
  const content = contentOf(body, attachments.length > 0);
  const social = socialOf(state);
  let replyToMessageId: string | null = null;
  if (body.replyToMessageId !== undefined && body.replyToMessageId !== null) {
    const quoted = typeof body.replyToMessageId === 'string' ? social.messages.get(body.replyToMessageId) : undefined;
    if (!quoted || quoted.channelId !== channel.id) throw new ApiError(400, 'messages.reply_target_not_found', 'The message to reply to could not be found.');
    replyToMessageId = quoted.id;
  }
  const message: MessageRecord = {
    id: newId(),
    channelId: channel.id,
    conversationId: null,
    authorId: user.id,
    content,
    createdAt: nextMessageTime(ctx.core, social),
    editedAt: null,
    isDeleted: false,
    pinnedAt: null,
    replyToMessageId,
    linkPreview: body.suppressLinkPreview === true ? null : attachedPreview(body.linkPreview, content),
    attachments,
    reactions: [],
  };
  social.messages.set(message.id, message);
  publishMessage(ctx, 'NewMessage', message);
  notifyMentions(ctx.core, message, channel);
  return ok(messageAnswer(state, message, user.id));
};

const edit: Handler = (ctx) => {
  const channel = readableChannel(ctx);
  const message = channelMessage(ctx, channel);
  const userId = me(ctx).id;
  if (message.authorId !== userId) throw forbidden('Only the author can edit a message.');
  const body = bodyObject(ctx.body);
  message.content = contentOf(body, message.attachments.length > 0);
  if (body.suppressLinkPreview === true) message.linkPreview = null;
  message.editedAt = nowIso(ctx.core);
  publishMessage(ctx, 'MessageUpdated', message);
  return ok(messageAnswer(ctx.core.state, message, userId));
};

const remove: Handler = (ctx) => {
  const channel = readableChannel(ctx);
  const message = channelMessage(ctx, channel);
  if (message.authorId !== me(ctx).id && !permissionsIn(ctx, channel).includes('ManageMessages')) {
    throw forbidden('You cannot delete this message.');
  }
  // Kept as deleted, so replies still say what they answered.
  message.isDeleted = true;
  message.pinnedAt = null;
  message.attachments = [];
  ctx.core.publish('MessageDeleted', { channelId: channel.id, messageId: message.id }, { channelViewers: channel.id });
  return ok();
};

function react(adding: boolean): Handler {
  return (ctx) => {
    const channel = readableChannel(ctx);
    const message = channelMessage(ctx, channel);
    const userId = me(ctx).id;
    if (adding && !permissionsIn(ctx, channel).includes('AddReactions')) throw forbidden('You cannot react in this channel.');
    const key = reactionKeyOf(ctx.body);
    if (toggleReaction(message, key, userId, adding)) {
      ctx.core.publish(
        'MessageReactionUpdated',
        (viewerId: string) => ({ channelId: channel.id, messageId: message.id, reactions: reactionList(message, viewerId) }),
        { channelViewers: channel.id },
      );
    }
    return ok({ reactions: reactionList(message, userId) });
  };
}

function pin(pinned: boolean): Handler {
  return (ctx) => {
    const channel = readableChannel(ctx);
    const message = channelMessage(ctx, channel);
    if (!permissionsIn(ctx, channel).includes('ManageMessages')) throw forbidden('You cannot pin messages in this channel.');
    const wasPinned = message.pinnedAt !== null;
    if (pinned !== wasPinned) {
      message.pinnedAt = pinned ? nowIso(ctx.core) : null;
      publishMessage(ctx, 'MessageUpdated', message);
    }
    return ok(messageAnswer(ctx.core.state, message, me(ctx).id));
  };
}

const pins: Handler = (ctx) => {
  const channel = readableChannel(ctx);
  const state = ctx.core.state;
  const pinned = [...socialOf(state).messages.values()]
    .filter((message) => message.channelId === channel.id && !message.isDeleted && message.pinnedAt !== null)
    .sort((a, b) => b.pinnedAt!.localeCompare(a.pinnedAt!));
  return ok(pinned.map((message) => messageAnswer(state, message, me(ctx).id)));
};

export const channelMessageActionHandlers: Record<string, Handler> = {
  'POST /api/channels/{channelId}/messages': send,
  'PATCH /api/channels/{channelId}/messages/{messageId}': edit,
  'DELETE /api/channels/{channelId}/messages/{messageId}': remove,
  'PUT /api/channels/{channelId}/messages/{messageId}/reactions/me': react(true),
  'DELETE /api/channels/{channelId}/messages/{messageId}/reactions/me': react(false),
  'PUT /api/channels/{channelId}/messages/{messageId}/pin': pin(true),
  'DELETE /api/channels/{channelId}/messages/{messageId}/pin': pin(false),
  'GET /api/channels/{channelId}/pins': pins,
};
