// Which rows start an author group, and which count as new since the last visit.
import type { Message } from '../../core/records';

const groupGapMs = 300_000;

function timeOf(text: string | null | undefined): number | null {
  if (!text) return null;
  const ms = Date.parse(text);
  return Number.isFinite(ms) ? ms : null;
}

/** The first row, another author, or the same author more than five minutes later. */
export function startsMessageGroup(messages: readonly Message[], index: number): boolean {
  if (index === 0) return true;
  const previous = messages[index - 1];
  const current = messages[index];
  if (!previous || !current) return true;
  if (previous.authorId !== current.authorId) return true;
  const before = timeOf(previous.createdAt);
  const now = timeOf(current.createdAt);
  if (before === null || now === null) return false;
  return now - before > groupGapMs;
}

/** A message from someone else that arrived after the user's last visit, and after they joined. */
export function isUnreadRecent(
  message: Message,
  currentUserId: string | null | undefined,
  firstUnreadMessageId: string | null | undefined,
  firstUnreadAtMs: number | null,
  joinedAtMs: number | null,
): boolean {
  if (currentUserId && message.authorId === currentUserId) return false;
  const created = timeOf(message.createdAt);
  if (created === null) return false;
  if (joinedAtMs !== null && created <= joinedAtMs) return false;
  if (firstUnreadMessageId && message.id === firstUnreadMessageId) return true;
  if (firstUnreadAtMs === null) return false;
  return created > firstUnreadAtMs;
}

/** Milliseconds of a time text; null when absent or not a time. */
export function parseTimeMs(text: string | null | undefined): number | null {
  return timeOf(text);
}
