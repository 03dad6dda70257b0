// History rules shared by the channel and conversation message stores.
import type { Message, MessageReaction, UserLabel } from '../records';
import { keepOldFields, mapWhere } from './collections';
import { isOlderEdit } from './messageLedger';

/** A user's new name or picture as it reaches the messages they wrote. */
export interface AuthorProfileChanges {
  authorDisplayName?: UserLabel;
  authorAvatarUrl?: string | null;
  authorUsername?: string;
}

/**
 * An older page put in front of the stored history: messages already stored
 * keep their stored copy, the rest come first in the page's order.
 */
export function prependPage<M extends Message>(stored: readonly M[], page: readonly M[]): M[] {
  const known = new Set(stored.map((message) => message.id));
  const fresh = page.filter((message) => !known.has(message.id));
  return fresh.length === 0 ? (stored as M[]) : [...fresh, ...stored];
}

/** The list with an update of a message in it, unless the listed copy holds a newer edit. */
export function replaceMessage<M extends Message>(list: readonly M[], message: M): M[] {
  return mapWhere(list, (listed) => listed.id === message.id && !isOlderEdit(message, listed), () => message);
}

/**
 * The list without a deleted message, and the replies that quote it showing
 * it deleted. The quote carries no id of its own, so it is known by the
 * deleted message's author and text.
 */
export function withoutDeleted<M extends Message>(list: readonly M[], messageId: string): M[] {
  const deleted = list.find((listed) => listed.id === messageId);
  if (!deleted) return list as M[];
  return list
    .filter((listed) => listed !== deleted)
    .map((listed) =>
      listed.replyTo && !listed.replyTo.isDeleted && listed.replyTo.authorId === deleted.authorId && listed.replyTo.content === deleted.content
        ? { ...listed, replyTo: { ...listed.replyTo, content: '', isDeleted: true } }
        : listed,
    );
}

export function withReactions<M extends Message>(list: readonly M[], messageId: string, reactions: MessageReaction[]): M[] {
  return mapWhere(list, (listed) => listed.id === messageId, (listed) => ({ ...listed, reactions }));
}

/** Only the fields the change carries. */
export function authorFields(changes: AuthorProfileChanges): AuthorProfileChanges {
  const result: AuthorProfileChanges = {};
  if (changes.authorDisplayName !== undefined) result.authorDisplayName = changes.authorDisplayName;
  if (changes.authorAvatarUrl !== undefined) result.authorAvatarUrl = changes.authorAvatarUrl;
  if (changes.authorUsername !== undefined) result.authorUsername = changes.authorUsername;
  return result;
}

/**
 * The user's messages take the given fields as they are (a null avatar too);
 * the quotes of their messages in replies take the name and avatar only where
 * a value is given, keeping the old one otherwise.
 */
export function applyAuthorProfile<M extends Message>(list: readonly M[], userId: string, changes: AuthorProfileChanges): M[] {
  const fields = authorFields(changes);
  return mapWhere(
    list,
    (message) => message.authorId === userId || message.replyTo?.authorId === userId,
    (message) => {
      let next: M = message;
      if (message.authorId === userId) next = mergeMessage(next, fields);
      if (message.replyTo && message.replyTo.authorId === userId) {
        const replyTo = keepOldFields(message.replyTo, {
          authorDisplayName: fields.authorDisplayName,
          authorAvatarUrl: fields.authorAvatarUrl,
        });
        if (replyTo !== message.replyTo) next = { ...next, replyTo };
      }
      return next;
    },
  );
}

/** The message with the given fields merged in; itself when they already hold those values. */
export function mergeMessage<M extends Message>(message: M, fields: AuthorProfileChanges): M {
  const entries = Object.entries(fields) as [keyof AuthorProfileChanges, unknown][];
  if (entries.every(([key, value]) => message[key] === value)) return message;
  return { ...message, ...fields };
}
