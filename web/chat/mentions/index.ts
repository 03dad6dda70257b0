// Mentions: the token codec, editing helpers, suggestions, the composer hook and its popover.
export {
  decodeMentions,
  encodeMentions,
  formatMentionToken,
  mentionedIds,
  mentionTokenPattern,
  safeColour,
  tokenizeMentions,
  type MentionRange,
  type MentionSegment,
  type MentionType,
} from './mentionCodec';
export { applyMention, findMentionQuery, shiftMentionRanges, type MentionChoice, type MentionQuery } from './mentionEditing';
export { buildMentionSuggestions, type MentionSection, type MentionSuggestion } from './mentionSuggestions';
export { useMentionComposer, type MentionComposer, type MentionComposerOptions, type MentionKeyOptions } from './useMentionComposer';
export { MentionPopover, type MentionPopoverProps } from './MentionPopover';
export { useMentionLookup } from './useMentionLookup';
