import type { NamespaceMessages } from '../../types';

export const pushToTalk = {
  'pushToTalk.unassigned': 'No shortcut assigned',
  'pushToTalk.captureCancelled': 'Shortcut capture cancelled.',
  'pushToTalk.primaryKeyRequired': 'You need to add a primary key too.',
  'pushToTalk.modifierRequired': 'A letter, digit or Space needs Ctrl, Alt or Shift with it, or it would stop working in every other app.',
  'pushToTalk.unsupportedKey': 'This key is not supported as a global shortcut.',
  'pushToTalk.desktopOnly': 'Global push-to-talk only works in the desktop app.',
  'pushToTalk.shortcutRequired': 'Choose a shortcut for push-to-talk.',
  'pushToTalk.registerFailed': 'The shortcut could not be registered. Another app may already be using it.',
} satisfies NamespaceMessages<`pushToTalk.${string}`>;
