// Reading a text channel: pages of history, the window around one message, the read marker.
import type { Handler, RequestContext } from '../core.js';
import { me } from '../core.js';
import { ApiError, bodyObject, ok } from '../http.js';
import { defaultMessagePageLimit, historyPage, limitQuery, maxMessagePageLimit } from './paging.js';
import { messageAnswer, messagesOf, readStateSnapshot } from '../wire/messages.js';
import { readableChannel } from '../access/routeGuards.js';
import { readMarkerKey, socialOf } from '../records/socialState.js';
import type { ChannelRecord } from '../records/state.js';

const defaultContextCount = 25;
const maxContextCount = 100;

function visibleHistory(ctx: RequestContext, channel: ChannelRecord) {
  // Deleted messages stay only as what replies quote.
  return messagesOf(socialOf(ctx.core.state), { channelId: channel.id }).filter((message) => !message.isDeleted);
}

/** A count query within bounds, or the fallback when absent. */
function countQuery(query: URLSearchParams, name: string): number {
  const raw = query.get(name);
  if (raw === null || raw === '') return defaultContextCount;
  const value = Number(raw);
  if (!Number.isInteger(value) || value < 0) throw new ApiError(400, 'request.invalid_query', `${name} must be a whole number of at least 0.`);
  return Math.min(value, maxContextCount);
}

const messages: Handler = (ctx) => {
  const channel = readableChannel(ctx);
  const state = ctx.core.state;
  const history = visibleHistory(ctx, channel);
  const limit = limitQuery(ctx.query, defaultMessagePageLimit, maxMessagePageLimit);
  return ok(historyPage(state, history, ctx.query.get('before') || null, limit, me(ctx).id));
};

const context: Handler = (ctx) => {
  const channel = readableChannel(ctx);
  const before = countQuery(ctx.query, 'before');
  const after = countQuery(ctx.query, 'after');
  const history = visibleHistory(ctx, channel);
  const index = history.findIndex((message) => message.id === ctx.params.messageId);
  if (index < 0) throw new ApiError(404, 'messages.message_not_found', 'The message could not be found.');
  const start = Math.max(0, index - before);
  const window = history.slice(start, index + after + 1);
  return ok({
    messages: window.map((message) => messageAnswer(ctx.core.state, message, me(ctx).id)),
    hasOlder: start > 0,
    messageId: history[index]!.id,
  });
};

// The marker is set where the client says: a client that reports an old message shows up here.
const updateReadState: Handler = (ctx) => {
  const channel = readableChannel(ctx);
  const body = bodyObject(ctx.body);
  const messageId = body.lastReadMessageId;
  if (typeof messageId !== 'string' || messageId === '') {
    throw new ApiError(400, 'messages.read_state_invalid', 'lastReadMessageId is required.');
  }
  const message = socialOf(ctx.core.state).messages.get(messageId);
  if (!message || message.channelId !== channel.id) throw new ApiError(404, 'messages.message_not_found', 'The message could not be found.');
  const userId = me(ctx).id;
  socialOf(ctx.core.state).readMarkers.set(readMarkerKey(userId, channel.id), { lastReadMessageId: message.id, lastReadAt: message.createdAt });
  return ok(readStateSnapshot(ctx.core.state, userId, channel.id));
};

export const channelMessageHandlers: Record<string, Handler> = {
  'GET /api/channels/{channelId}/messages': messages,
  'GET /api/channels/{channelId}/messages/{messageId}/context': context,
  'PUT /api/channels/{channelId}/read-state': updateReadState,
};
