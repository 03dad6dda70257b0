// What a message store remembers beyond its lists, so that edits and deletions
// that the hub delivers out of order, or before the message itself, still end
// where the service ended: the newest edit (by `editedAt`) wins, a deleted id
// stays deleted, and an edit that came first is applied when its message comes.
// All of it is kept by place and id: an edit or deletion that names another
// place than the message's own never reaches the message.
import type { Message } from '../records';
import { placedKey } from './collections';

/** How many deleted ids and how many edits a store remembers; the oldest are forgotten first. */
export const ledgerLimit = 2000;

function editTime(message: Message): number {
  const time = message.editedAt ? Date.parse(message.editedAt) : Number.NaN;
  return Number.isNaN(time) ? Number.NEGATIVE_INFINITY : time;
}

/** True when `candidate` was written before `than` (an edit older than the one held, or the unedited message). */
export function isOlderEdit(candidate: Message, than: Message): boolean {
  return editTime(candidate) < editTime(than);
}

/** A message's place: its channel or its conversation. */
function keyOf(message: Message): string {
  return placedKey(message.channelId ?? message.conversationId ?? '', message.id);
}

function remember<K, V>(entries: Map<K, V>, key: K, value: V): void {
  entries.delete(key);
  entries.set(key, value);
  if (entries.size > ledgerLimit) entries.delete(entries.keys().next().value as K);
}

export class MessageLedger {
  private readonly deleted = new Map<string, true>();
  private readonly edits = new Map<string, Message>();

  forget(): void {
    this.deleted.clear();
    this.edits.clear();
  }

  markDeleted(placeId: string, messageId: string): void {
    const key = placedKey(placeId, messageId);
    this.edits.delete(key);
    remember(this.deleted, key, true);
  }

  isDeleted(message: Message): boolean {
    return this.deleted.has(keyOf(message));
  }

  /** Keeps an edit unless a newer one of the same message is known. */
  noteEdit(message: Message): void {
    const key = keyOf(message);
    if (this.deleted.has(key)) return;
    const known = this.edits.get(key);
    if (known && isOlderEdit(message, known)) return;
    remember(this.edits, key, message);
  }

  /**
   * The copy a list should hold of a message that arrives (live, in a page, in
   * an answer): null for a deleted one; with the text of a newer edit that
   * came before it, otherwise itself.
   */
  settle<M extends Message>(message: M): M | null {
    const key = keyOf(message);
    if (this.deleted.has(key)) return null;
    const known = this.edits.get(key);
    if (!known || !isOlderEdit(message, known)) return message;
    return { ...message, content: known.content, editedAt: known.editedAt, linkPreview: known.linkPreview };
  }

  /** The list settled message by message; the list itself when nothing changed. */
  settleAll<M extends Message>(messages: readonly M[]): M[] {
    let result: M[] | null = null;
    messages.forEach((message, index) => {
      const settled = this.settle(message);
      if (settled === message) {
        result?.push(message);
        return;
      }
      result ??= messages.slice(0, index);
      if (settled) result.push(settled);
    });
    return result ?? (messages as M[]);
  }
}
