// What sending and reacting share between channels and conversations.
import type { ServiceCore } from '../core.js';
import { ApiError, bodyObject } from '../http.js';
import type { MessageRecord, SocialData } from '../records/socialState.js';

export { reactionList } from '../wire/messages.js';

/**
 * A new message's time: now, but always after the newest message, so that
 * history order (by time) is the order in which messages were sent even when
 * several arrive within one millisecond.
 */
export function nextMessageTime(core: ServiceCore, social: SocialData): string {
  let newest = Number.NEGATIVE_INFINITY;
  for (const message of social.messages.values()) newest = Math.max(newest, Date.parse(message.createdAt));
  return new Date(Math.max(core.clock.nowMs(), newest + 1)).toISOString();
}

// One emoji as the keyboards and pickers give it: a fully-qualified sequence
// of the recommended set (keycaps, flags, skin tones, ZWJ sequences included).
const oneEmoji = new RegExp('^\\p{RGI_Emoji}$', 'v');

/** Whether a text is one emoji; a reaction is never any other text. */
function isReactionEmoji(text: string): boolean {
  return oneEmoji.test(text);
}

/** The emoji a reaction request names; only unicode emojis exist here. */
export function reactionKeyOf(body: unknown): string {
  const input = bodyObject(body);
  if (typeof input.customEmojiId === 'string' && input.customEmojiId !== '') {
    throw new ApiError(404, 'messages.request_invalid', 'The custom emoji could not be found.');
  }
  const emoji = typeof input.unicodeEmoji === 'string' ? input.unicodeEmoji.trim() : '';
  if (!emoji) throw new ApiError(400, 'messages.request_invalid', 'Name the emoji to react with.');
  return checkedEmoji(emoji);
}

/** The emoji itself, or a 400 for any other text. */
export function checkedEmoji(emoji: string): string {
  if (!isReactionEmoji(emoji)) throw new ApiError(400, 'messages.request_invalid', 'A reaction is one emoji: keycap, flag, skin tone and joined sequences included, never other text.');
  return emoji;
}

/** Adds or removes the user's reaction; true when that changed anything. */
export function toggleReaction(message: MessageRecord, emoji: string, userId: string, adding: boolean): boolean {
  let reaction = message.reactions.find((entry) => entry.key === emoji);
  if (adding) {
    if (reaction?.userIds.includes(userId)) return false;
    if (!reaction) {
      reaction = { key: emoji, kind: 'unicode', unicodeEmoji: emoji, customEmoji: null, userIds: [] };
      message.reactions.push(reaction);
    }
    reaction.userIds.push(userId);
    return true;
  }
  if (!reaction || !reaction.userIds.includes(userId)) return false;
  reaction.userIds = reaction.userIds.filter((id) => id !== userId);
  if (reaction.userIds.length === 0) message.reactions = message.reactions.filter((entry) => entry !== reaction);
  return true;
}
