export { ReactionTray, type CustomEmojiSource, type ReactionScope, type ReactionTrayHandle, type ReactionTrayProps } from './ReactionTray';
export { ReactionPicker, type ReactionPickerProps } from './ReactionPicker';
export { ReactionDetailsModal, type ReactionDetailsModalProps } from './ReactionDetailsModal';
export { ReactionDetailRow, type ReactionDetailRowProps } from './ReactionDetailRow';
export { applyOptimisticReaction } from './optimisticReaction';
export { quickReactionEmojis } from './quickReactionEmojis';
