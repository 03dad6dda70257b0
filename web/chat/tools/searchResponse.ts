// Reading a search answer, whichever of its known shapes the service sends.
import { translate, type Translator } from '../../core/i18n';
import { readChannelMessage, readOrDrop, type Message } from '../../core/records';
import { messagePreview, searchPreviewLength } from './messagePreview';

export interface SearchResult {
  message: Message;
  excerpt: string;
}

interface SearchPage {
  results: SearchResult[];
  nextCursor: string | null;
}

const isObject = (value: unknown): value is Record<string, unknown> => typeof value === 'object' && value !== null && !Array.isArray(value);

function resultOf(hit: unknown, t: Translator): SearchResult | null {
  if (!isObject(hit)) return null;
  const message = readOrDrop(readChannelMessage, 'search result', 'message' in hit ? hit.message : hit);
  if (!message) return null;
  const excerpt = typeof hit.excerpt === 'string' && hit.excerpt.trim() ? hit.excerpt : messagePreview(message, searchPreviewLength, t);
  return { message, excerpt };
}

function pageOf(hits: unknown[], nextCursor: unknown, t: Translator): SearchPage {
  const results = hits.map((hit) => resultOf(hit, t)).filter((result): result is SearchResult => result !== null);
  // A cursor is an id: anything else (a number, an empty text) means there is no next page.
  return { results, nextCursor: typeof nextCursor === 'string' && nextCursor !== '' ? nextCursor : null };
}

export function normalizeSearchResponse(answer: unknown, t: Translator = translate): SearchPage {
  if (isObject(answer) && Array.isArray(answer.messages)) return pageOf(answer.messages, answer.beforeMessageId, t);
  if (Array.isArray(answer)) return pageOf(answer, null, t);
  if (isObject(answer)) {
    const hits = [answer.results, answer.messages, answer.items].find(Array.isArray) ?? [];
    const cursor = [answer.nextCursor, answer.beforeMessageId, answer.cursor].find((value) => typeof value === 'string');
    return pageOf(hits, cursor ?? null, t);
  }
  return { results: [], nextCursor: null };
}
