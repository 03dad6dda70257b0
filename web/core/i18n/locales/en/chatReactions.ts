import { paramText } from '../../params';
import type { NamespaceMessages } from '../../types';

// Reactions under a message: the picker and the details dialog.
export const chatReactions = {
  'chat.reactionPicker.title': 'Pick a reaction',
  'chat.reactionPicker.subtitle': 'Unicode emoji plus any server emoji you can use',
  'chat.reactionPicker.unicodeTitle': 'Unicode',
  'chat.reactionPicker.unicodeAria': 'Unicode emoji selection',
  'chat.reactionPicker.pickEmoji': ({ emoji }) => `React with ${paramText(emoji)}`,
  'chat.reactionPicker.customTitle': 'Server emojis',
  'chat.reactionPicker.loading': 'Loading emojis...',
  'chat.reactionPicker.customAria': 'Server emoji selection',
  'chat.reactionPicker.empty': 'There are no emojis in this server yet.',
  'chat.reaction.emojiFallback': 'Emoji',
  'chat.reaction.count': ({ count }) => `${paramText(count, '0')} reactions`,
  'chat.reaction.removeOwn': 'Remove my reaction',
  'chat.reaction.clearAll': 'Clear all reactions',
  'chat.reaction.usersTitle': 'People who reacted',
  'chat.reaction.usersLoading': 'Loading people who reacted...',
  'chat.reaction.usersEmpty': 'There are no users to show for this reaction.',
  'chat.reaction.remove': 'Remove',
  'chat.reactionApplyFailed': 'The reaction could not be applied.',
  'chat.reactionUsersLoadFailed': 'The reaction details could not be loaded.',
  'chat.reactionRemoveFailed': 'The reaction could not be removed.',
  'chat.reactionsClearFailed': 'Reactions could not be cleared.',
} satisfies NamespaceMessages<`chat.${string}`>;
