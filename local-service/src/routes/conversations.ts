// Conversations the caller belongs to, their histories and who is in their calls.
import type { Handler } from '../core.js';
import { me } from '../core.js';
import { ok } from '../http.js';
import { conversationSummary, messagesOf } from '../wire/messages.js';
import { defaultMessagePageLimit, historyPage, limitQuery, maxMessagePageLimit } from './paging.js';
import { memberConversation } from '../access/routeGuards.js';
import { participantEntry } from '../wire/people.js';
import { socialOf } from '../records/socialState.js';

const list: Handler = (ctx) => {
  const state = ctx.core.state;
  const userId = me(ctx).id;
  const summaries = [...socialOf(state).conversations.values()]
    .filter((conversation) => conversation.memberIds.includes(userId))
    .map((conversation) => conversationSummary(state, conversation));
  // Newest activity first.
  summaries.sort((a, b) => (b.lastMessageAt ?? b.updatedAt).localeCompare(a.lastMessageAt ?? a.updatedAt));
  return ok(summaries);
};

const getOne: Handler = (ctx) => ok(conversationSummary(ctx.core.state, memberConversation(ctx)));

const messages: Handler = (ctx) => {
  const conversation = memberConversation(ctx);
  const state = ctx.core.state;
  const history = messagesOf(socialOf(state), { conversationId: conversation.id });
  const limit = limitQuery(ctx.query, defaultMessagePageLimit, maxMessagePageLimit);
  return ok(historyPage(state, history, ctx.query.get('before') || null, limit, me(ctx).id));
};

const voiceParticipants: Handler = (ctx) => {
  const conversation = memberConversation(ctx);
  const state = ctx.core.state;
  return ok((socialOf(state).voiceRooms.get(conversation.id) ?? []).map((userId) => participantEntry(state, userId)));
};

export const conversationHandlers: Record<string, Handler> = {
  'GET /api/conversations': list,
  'GET /api/conversations/{conversationId}': getOne,
  'GET /api/conversations/{conversationId}/messages': messages,
  'GET /api/conversations/{conversationId}/voice/participants': voiceParticipants,
};
