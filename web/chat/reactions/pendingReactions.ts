// Own reaction changes shown before the service confirms them. Per message we
// keep the last list the service confirmed (a REST answer or a hub event) and
// the changes still in flight; what the store shows is always the confirmed
// list with those changes laid over it. So a hub event that arrives mid-flight
// does not undo the pill, and a failed request rolls back only its own change,
// keeping what other people did meanwhile.
import type { MessageReaction, ReactionCustomEmoji, ReactionKey } from '../../core/records';
import { applyOptimisticReaction } from './optimisticReaction';
import { placeKeyOf, storedReactions, writeReactions, type ReactionScope } from './reactionScope';

interface PendingChange {
  token: number;
  key: ReactionKey;
  remove: boolean;
  emoji: ReactionCustomEmoji | null;
}

interface PendingEntry {
  confirmed: MessageReaction[];
  changes: PendingChange[];
}

const pending = new Map<string, PendingEntry>();
let nextToken = 1;

const entryKey = (placeKey: string, messageId: string) => `${placeKey}|${messageId}`;

function shown(entry: PendingEntry): MessageReaction[] {
  return entry.changes.reduce((list, change) => applyOptimisticReaction(list, change.key, change.remove, change.emoji), entry.confirmed);
}

function finish(scope: ReactionScope, messageId: string, token: number, confirm: (entry: PendingEntry, change: PendingChange) => void): void {
  const key = entryKey(placeKeyOf(scope), messageId);
  const entry = pending.get(key);
  const change = entry?.changes.find((listed) => listed.token === token);
  if (!entry || !change) return;
  entry.changes = entry.changes.filter((listed) => listed !== change);
  confirm(entry, change);
  if (entry.changes.length === 0) pending.delete(key);
  writeReactions(scope, messageId, shown(entry));
}

/** Shows the change at once; gives the token that settles or fails it. */
export function beginReactionChange(
  scope: ReactionScope,
  messageId: string,
  key: ReactionKey,
  remove: boolean,
  emoji: ReactionCustomEmoji | null = null,
): number {
  const at = entryKey(placeKeyOf(scope), messageId);
  let entry = pending.get(at);
  if (!entry) {
    entry = { confirmed: storedReactions(scope, messageId), changes: [] };
    pending.set(at, entry);
  }
  const token = nextToken++;
  entry.changes.push({ token, key, remove, emoji });
  writeReactions(scope, messageId, shown(entry));
  return token;
}

/** The service accepted the change: its list (or, without one, the change itself) becomes the confirmed list. */
export function settleReactionChange(scope: ReactionScope, messageId: string, token: number, answered: MessageReaction[] | null): void {
  finish(scope, messageId, token, (entry, change) => {
    entry.confirmed = answered ?? applyOptimisticReaction(entry.confirmed, change.key, change.remove, change.emoji);
  });
}

/** The service refused the change: only that change is taken back. */
export function failReactionChange(scope: ReactionScope, messageId: string, token: number): void {
  finish(scope, messageId, token, () => undefined);
}

/**
 * A list the hub sent for a message: it becomes the confirmed list, and the
 * list to store is the one with the own changes still in flight laid over it.
 */
export function reconcileReactionEvent(placeKey: string, messageId: string, reactions: MessageReaction[]): MessageReaction[] {
  const entry = pending.get(entryKey(placeKey, messageId));
  if (!entry) return reactions;
  entry.confirmed = reactions;
  return shown(entry);
}

/** Forgets every change in flight (sign-out, tests). */
export function resetPendingReactions(): void {
  pending.clear();
}
