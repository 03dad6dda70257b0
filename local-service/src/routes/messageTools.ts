// Around a message: who reacted, moderators taking reactions away, search with
// paging, and reports. Reaction changes raise the hub event the client
// follows; search and reports raise none (reports reach moderators only).
import type { Handler, RequestContext } from '../core.js';
import { me } from '../core.js';
import { ApiError, bodyObject, ok } from '../http.js';
import { limitQuery } from './paging.js';
import { memberConversation, readableChannel } from '../access/routeGuards.js';
import { messageAnswer, messagesOf, reactionList } from '../wire/messages.js';
import type { MessageRecord, ReactionRecord } from '../records/socialState.js';
import { socialOf } from '../records/socialState.js';
import { permissionsInChannel } from '../access/channelAccess.js';
import type { ChannelRecord, State } from '../records/state.js';
import { visibleText } from '../text/visibleText.js';
import { checkedEmoji, reactionKeyOf } from './messageWriting.js';

const defaultSearchLimit = 25;
const maxSearchLimit = 100;
const maxReportReasonLength = 500;

function notFound(): ApiError {
  return new ApiError(404, 'messages.message_not_found', 'The message could not be found.');
}

function channelMessage(ctx: RequestContext, channel: ChannelRecord): MessageRecord {
  const message = socialOf(ctx.core.state).messages.get(ctx.params.messageId ?? '');
  if (!message || message.channelId !== channel.id || message.isDeleted) throw notFound();
  return message;
}

function conversationMessage(ctx: RequestContext): MessageRecord {
  const conversation = memberConversation(ctx);
  const message = socialOf(ctx.core.state).messages.get(ctx.params.messageId ?? '');
  if (!message || message.conversationId !== conversation.id || message.isDeleted) throw notFound();
  return message;
}

function mayManageReactions(ctx: RequestContext, channel: ChannelRecord): boolean {
  return permissionsInChannel(ctx.core.state, channel, me(ctx).id).includes('ManageReactions');
}

function publishChannelReactions(ctx: RequestContext, message: MessageRecord): void {
  const channelId = message.channelId!;
  ctx.core.publish(
    'MessageReactionUpdated',
    (viewerId: string) => ({ channelId, messageId: message.id, reactions: reactionList(message, viewerId) }),
    { channelViewers: channelId },
  );
}

// ---------- Who reacted ----------

/** The reactions a details query names: by emoji or custom emoji id, all of them without a key. */
function namedReactions(message: MessageRecord, query: URLSearchParams): ReactionRecord[] {
  const emoji = query.get('unicodeEmoji');
  const customId = query.get('customEmojiId');
  const live = message.reactions.filter((reaction) => reaction.userIds.length > 0);
  if (customId) return live.filter((reaction) => reaction.customEmoji?.id === customId);
  if (emoji) {
    const named = checkedEmoji(emoji.trim());
    return live.filter((reaction) => reaction.unicodeEmoji === named);
  }
  return live;
}

function detailsAnswer(state: State, message: MessageRecord, query: URLSearchParams, viewerId: string) {
  const listed = new Map(reactionList(message, viewerId).map((entry) => [entry.key, entry]));
  return {
    reactions: namedReactions(message, query).map((reaction) => ({
      ...listed.get(reaction.key)!,
      users: reaction.userIds.map((userId) => {
        const user = state.users.get(userId);
        return {
          userId,
          displayName: user?.displayName ?? 'Unknown user',
          username: user?.username ?? 'unknown',
          avatarUrl: user?.avatarUrl ?? null,
          isCurrentUser: userId === viewerId,
        };
      }),
    })),
  };
}

const channelDetails: Handler = (ctx) => {
  const message = channelMessage(ctx, readableChannel(ctx));
  return ok(detailsAnswer(ctx.core.state, message, ctx.query, me(ctx).id));
};

const conversationDetails: Handler = (ctx) => ok(detailsAnswer(ctx.core.state, conversationMessage(ctx), ctx.query, me(ctx).id));

// ---------- Moderators ----------

const removeUserReaction: Handler = (ctx) => {
  const channel = readableChannel(ctx);
  const message = channelMessage(ctx, channel);
  const userId = ctx.params.userId ?? '';
  if (userId !== me(ctx).id && !mayManageReactions(ctx, channel)) {
    throw new ApiError(403, 'messages.operation_forbidden', "You cannot remove other people's reactions.");
  }
  const emoji = reactionKeyOf(ctx.body);
  const reaction = message.reactions.find((entry) => entry.key === emoji);
  if (reaction?.userIds.includes(userId)) {
    reaction.userIds = reaction.userIds.filter((id) => id !== userId);
    if (reaction.userIds.length === 0) message.reactions = message.reactions.filter((entry) => entry !== reaction);
    publishChannelReactions(ctx, message);
  }
  return ok({ reactions: reactionList(message, me(ctx).id) });
};

const clearAll: Handler = (ctx) => {
  const channel = readableChannel(ctx);
  const message = channelMessage(ctx, channel);
  if (!mayManageReactions(ctx, channel)) throw new ApiError(403, 'messages.operation_forbidden', 'You cannot clear the reactions of this message.');
  if (message.reactions.length > 0) {
    message.reactions = [];
    publishChannelReactions(ctx, message);
  }
  return ok();
};

/**
 * A conversation has no roles, so nobody in it holds ManageReactions: each
 * member takes back only their own reaction, and clearing everyone's is
 * refused, as it is in a channel to those without the permission.
 */
const clearAllInConversation: Handler = (ctx) => {
  conversationMessage(ctx);
  throw new ApiError(403, 'messages.operation_forbidden', 'You cannot clear the reactions of this message.');
};

// ---------- Search ----------

/** Lower case without accents, so "cafe" finds "Café" and "İstanbul" finds "istanbul". */
export function searchFold(text: string): string {
  return text
    .normalize('NFKD')
    .replace(/\p{M}/gu, '')
    .toLocaleLowerCase('en-US')
    .replace(/ı/g, 'i');
}

const search: Handler = (ctx) => {
  const channel = readableChannel(ctx);
  const state = ctx.core.state;
  const q = (ctx.query.get('q') ?? '').trim();
  if (!q) throw new ApiError(400, 'messages.search_query_required', 'Say what to search for.');
  if (q.length > 200) throw new ApiError(400, 'messages.search_query_invalid', 'A search has at most 200 characters.');
  const authorId = ctx.query.get('authorId') || null;
  const before = ctx.query.get('beforeMessageId') || null;
  const limit = limitQuery(ctx.query, defaultSearchLimit, maxSearchLimit);
  const needle = searchFold(q);
  // Newest first; matched on the text readers see, mentions as names.
  const shown = (message: MessageRecord) => searchFold(visibleText(state, channel.serverId, message.content));
  let hits = messagesOf(socialOf(state), { channelId: channel.id })
    .filter((message) => !message.isDeleted && (!authorId || message.authorId === authorId) && shown(message).includes(needle))
    .reverse();
  if (before) {
    const at = hits.findIndex((message) => message.id === before);
    if (at < 0) throw new ApiError(400, 'messages.search_cursor_invalid', 'The page to continue from could not be found.');
    hits = hits.slice(at + 1);
  }
  const page = hits.slice(0, limit);
  const viewerId = me(ctx).id;
  return ok({
    messages: page.map((message) => messageAnswer(state, message, viewerId)),
    beforeMessageId: hits.length > limit ? page[page.length - 1]!.id : null,
  });
};

// ---------- Reports ----------

const reportsByState = new WeakMap<State, Map<string, { reason: string | null; reportedAt: string }>>();

/** The reports the service holds, keyed "message id:reporter id". */
function reportsOf(state: State): Map<string, { reason: string | null; reportedAt: string }> {
  let reports = reportsByState.get(state);
  if (!reports) reportsByState.set(state, (reports = new Map()));
  return reports;
}

function reasonOf(body: unknown): string | null {
  const { reason } = bodyObject(body);
  if (reason === undefined || reason === null) return null;
  if (typeof reason !== 'string') throw new ApiError(400, 'messages.report_reason_invalid', 'A reason is a text.');
  const trimmed = reason.trim();
  if (trimmed.length > maxReportReasonLength) {
    throw new ApiError(400, 'messages.report_reason_invalid', `A reason has at most ${maxReportReasonLength} characters.`);
  }
  return trimmed || null;
}

function fileReport(ctx: RequestContext, message: MessageRecord) {
  const userId = me(ctx).id;
  if (message.authorId === userId) throw new ApiError(400, 'messages.report_own_message', 'You cannot report your own message.');
  const reason = reasonOf(ctx.body);
  const reports = reportsOf(ctx.core.state);
  const key = `${message.id}:${userId}`;
  if (reports.has(key)) throw new ApiError(409, 'messages.already_reported', 'You already reported this message.');
  reports.set(key, { reason, reportedAt: new Date(ctx.core.clock.nowMs()).toISOString() });
  return ok();
}

const reportChannelMessage: Handler = (ctx) => fileReport(ctx, channelMessage(ctx, readableChannel(ctx)));
const reportConversationMessage: Handler = (ctx) => fileReport(ctx, conversationMessage(ctx));

export const messageToolHandlers: Record<string, Handler> = {
  'GET /api/channels/{channelId}/messages/{messageId}/reactions/details': channelDetails,
  'DELETE /api/channels/{channelId}/messages/{messageId}/reactions/users/{userId}': removeUserReaction,
  'DELETE /api/channels/{channelId}/messages/{messageId}/reactions': clearAll,
  'GET /api/channels/{channelId}/messages/search': search,
  'POST /api/channels/{channelId}/messages/{messageId}/report': reportChannelMessage,
  'GET /api/conversations/{conversationId}/messages/{messageId}/reactions/details': conversationDetails,
  'DELETE /api/conversations/{conversationId}/messages/{messageId}/reactions': clearAllInConversation,
  'POST /api/conversations/{conversationId}/messages/{messageId}/report': reportConversationMessage,
};
