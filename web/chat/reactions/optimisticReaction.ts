// Pure rules over a message's reaction list: labels, request keys and the
// change a reaction request makes when the service answers without a list.
import { labelText } from '../../core/format';
import type { MessageReaction, ReactionCustomEmoji, ReactionKey } from '../../core/records';
import { isShownReaction } from './reactionEmoji';

/** The id a key names: the custom emoji's id or the emoji itself; null when it names nothing. */
export function reactionKeyId(key: ReactionKey): string | null {
  const id = 'customEmojiId' in key ? key.customEmojiId : key.unicodeEmoji;
  return typeof id === 'string' && id !== '' ? id : null;
}

/** The same id, read off a listed reaction. */
export function reactionIdOf(reaction: MessageReaction): string | null {
  if (reaction.kind === 'custom') return reaction.customEmoji?.id ?? null;
  return reaction.unicodeEmoji || null;
}

/** The key that names a listed reaction in a request; null when it cannot be named. */
export function requestKeyOf(reaction: MessageReaction): ReactionKey | null {
  if (reaction.kind === 'custom') return reaction.customEmoji ? { customEmojiId: reaction.customEmoji.id } : null;
  return reaction.unicodeEmoji ? { unicodeEmoji: reaction.unicodeEmoji } : null;
}

/** The key used to ask who reacted: always a key, an empty emoji when nothing else names it. */
export function detailsKeyOf(reaction: MessageReaction): ReactionKey {
  return requestKeyOf(reaction) ?? { unicodeEmoji: reaction.unicodeEmoji ?? '' };
}

/** A pill's label: the custom emoji's name or the emoji, "emoji" when missing. */
export function reactionLabel(reaction: MessageReaction): string {
  const label = labelText(reaction.kind === 'custom' ? reaction.customEmoji?.name : reaction.unicodeEmoji);
  return label || 'emoji';
}

/** The reactions drawn: counted ones that are an emoji or a custom emoji named in full. */
export function visibleReactions(reactions: readonly MessageReaction[]): MessageReaction[] {
  return reactions.filter((reaction) => reaction.count > 0 && isShownReaction(reaction));
}

function sameReaction(reaction: MessageReaction, key: ReactionKey): boolean {
  if ('customEmojiId' in key) return reaction.kind === 'custom' && (reaction.customEmoji?.id ?? reaction.key) === key.customEmojiId;
  return reaction.kind === 'unicode' && reaction.unicodeEmoji === key.unicodeEmoji;
}

/**
 * The list after adding (or removing) the user's own reaction. Both ways are
 * idempotent: adding what the user already reacted with, or removing what the
 * user has not reacted with, leaves the entry as it is, so the change can be
 * laid again over a list that already holds it.
 */
export function applyOptimisticReaction(
  list: readonly MessageReaction[],
  key: ReactionKey,
  remove: boolean,
  emoji?: ReactionCustomEmoji | null,
): MessageReaction[] {
  const id = reactionKeyId(key);
  if (!id) return [...list];
  const custom = 'customEmojiId' in key;
  const recordFromList = () => list.find((entry) => entry.kind === 'custom' && entry.customEmoji?.id === id)?.customEmoji ?? null;
  const index = list.findIndex((entry) => sameReaction(entry, key));
  if (index < 0) {
    if (remove) return [...list];
    const added: MessageReaction = custom
      ? { key: id || emoji?.id || '', kind: 'custom', unicodeEmoji: null, customEmoji: emoji ?? recordFromList(), count: 1, reactedByCurrentUser: true }
      : { key: id, kind: 'unicode', unicodeEmoji: id, customEmoji: null, count: 1, reactedByCurrentUser: true };
    return [...list, added];
  }
  const entry = list[index]!;
  if (entry.reactedByCurrentUser === !remove) return [...list];
  const count = remove ? Math.max(0, entry.count - 1) : entry.count + 1;
  if (count <= 0) return list.filter((_, at) => at !== index);
  const customEmoji = custom ? (entry.customEmoji ?? emoji ?? recordFromList()) : null;
  const next: MessageReaction = {
    ...entry,
    count,
    reactedByCurrentUser: !remove,
    customEmoji,
    unicodeEmoji: custom ? null : entry.unicodeEmoji,
    key: custom ? (customEmoji?.id ?? id) : (entry.unicodeEmoji ?? id),
  };
  return list.map((listed, at) => (at === index ? next : listed));
}
