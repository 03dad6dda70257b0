// Which reactions read from a record are drawn: one emoji, or a custom emoji
// the record names in full. Anything else (a word, a control character, a
// lone surrogate, an invisible space) is not a reaction and is not shown.
import type { MessageReaction } from '../../core/records';

// One element of an emoji sequence, in its fully-qualified form: a keycap, a
// flag of two regional indicators, a subdivision flag spelt in tags, a
// skin-toned emoji, an emoji asking for emoji presentation, or one drawn as an
// emoji by default. Elements join with U+200D.
const element = [
  '[0-9#*]\\uFE0F\\u20E3',
  '\\p{Regional_Indicator}{2}',
  '\\u{1F3F4}[\\u{E0020}-\\u{E007E}]+\\u{E007F}',
  '\\p{Emoji_Modifier_Base}\\p{Emoji_Modifier}',
  '(?![0-9#*])\\p{Emoji}\\uFE0F',
  '(?!\\p{Regional_Indicator})\\p{Emoji_Presentation}',
].join('|');
const emojiSequence = new RegExp(`^(?:${element})(?:\\u200D(?:${element}))*$`, 'u');

/** The longest sequence drawn: a kiss of two skin-toned people is 15 code units. */
const longestEmoji = 32;

function isEmojiSequence(text: string | null | undefined): boolean {
  return typeof text === 'string' && text.length <= longestEmoji && emojiSequence.test(text);
}

export function isShownReaction(reaction: MessageReaction): boolean {
  if (reaction.kind === 'unicode') return isEmojiSequence(reaction.unicodeEmoji);
  const emoji = reaction.customEmoji;
  return emoji !== null && typeof emoji.id === 'string' && emoji.id !== '' && typeof emoji.imageUrl === 'string' && emoji.imageUrl !== '';
}
