import type { NamespaceMessages } from '../../types';

// Texts of the small panels that stand in for the screens of other parts of the
// client until those land; each real screen drops its entries here.
export const standIn = {
  'standIn.members.label': 'Members',
  'standIn.inbox.label': 'Conversations',
  'standIn.conversation.none': 'Choose a conversation on the left.',
  'standIn.conversation.draft': 'New conversation with {name}',
  'standIn.profile.logout': 'Log out',
  'standIn.profile.screenShare': 'Screen share',
  'standIn.picker.name': 'Group name',
} satisfies NamespaceMessages<`standIn.${string}`>;
