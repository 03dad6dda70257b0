// Pages of a text channel's history.
import type { Handler } from '../core.js';
import { me } from '../core.js';
import { ok } from '../http.js';
import { defaultMessagePageLimit, historyPage, limitQuery, maxMessagePageLimit, messagesOf, readableChannel } from '../socialAnswers.js';
import { socialOf } from '../socialState.js';

const messages: Handler = (ctx) => {
  const channel = readableChannel(ctx);
  const state = ctx.core.state;
  // Deleted messages stay only as what replies quote.
  const history = messagesOf(socialOf(state), { channelId: channel.id }).filter((message) => !message.isDeleted);
  const limit = limitQuery(ctx.query, defaultMessagePageLimit, maxMessagePageLimit);
  return ok(historyPage(state, history, ctx.query.get('before') || null, limit, me(ctx).id));
};

export const channelMessageHandlers: Record<string, Handler> = {
  'GET /api/channels/{channelId}/messages': messages,
};
