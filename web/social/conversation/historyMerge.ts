// The newest page of a conversation as it replaces what was kept. Messages kept
// that are newer than the page (the first message to a draft, sent while the
// page was on its way; one from the hub) stay after it, so none vanishes.
import type { Message } from '../../core/records';

export function mergeNewestPage(kept: readonly Message[], page: readonly Message[]): Message[] {
  const inPage = new Set(page.map((message) => message.id));
  const newest = page[page.length - 1]?.createdAt ?? null;
  const later = kept.filter((message) => !inPage.has(message.id) && (newest === null || message.createdAt > newest));
  return later.length === 0 ? [...page] : [...page, ...later];
}
