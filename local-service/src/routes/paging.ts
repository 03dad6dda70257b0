// Pages of a list: the limit a query asks for, and a page of history.
import { ApiError } from '../http.js';
import type { MessageRecord } from '../records/socialState.js';
import type { State } from '../records/state.js';
import { messageAnswer } from '../wire/messages.js';

export const defaultMessagePageLimit = 50;
export const maxMessagePageLimit = 100;

/** A whole-number query value within bounds, or the fallback when absent; anything else is refused. */
export function limitQuery(query: URLSearchParams, fallback: number, max: number): number {
  const raw = query.get('limit');
  if (raw === null || raw === '') return fallback;
  const value = Number(raw);
  if (!Number.isInteger(value) || value < 1) throw new ApiError(400, 'request.invalid_query', 'limit must be a whole number of at least 1.');
  return Math.min(value, max);
}

/** The `limit` newest messages older than `before` (or the newest ones), oldest first. */
export function historyPage(state: State, history: MessageRecord[], before: string | null, limit: number, viewerId: string) {
  let end = history.length;
  if (before) {
    end = history.findIndex((message) => message.id === before);
    if (end < 0) throw new ApiError(404, 'messages.message_not_found', 'The message could not be found.');
  }
  const start = Math.max(0, end - limit);
  const page = history.slice(start, end);
  return {
    messages: page.map((message) => messageAnswer(state, message, viewerId)),
    hasMore: start > 0,
    oldestId: page[0]?.id ?? null,
  };
}
