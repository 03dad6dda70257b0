// Mentions: the token codec, editing helpers, suggestions, the composer hook and its popover.
export { decodeMentions, safeColour, tokenizeMentions, type MentionSegment } from './mentionCodec';
export { useMentionComposer } from './useMentionComposer';
export { MentionPopover } from './MentionPopover';
export { useMentionLookup } from './useMentionLookup';
