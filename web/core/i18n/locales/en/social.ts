import type { NamespaceMessages } from '../../types';
import { socialFriends } from './socialFriends';
import { socialConversation } from './socialConversation';
import { socialInbox } from './socialInbox';
import { socialActions } from './socialActions';

// The workspace's failure toasts, and the texts of each social screen in a file of its own.
export const social = {
  ...socialActions,
  ...socialInbox,
  ...socialFriends,
  ...socialConversation,
  'social.directMessageOpenFailed': 'The direct message could not be opened.',
  'social.serverInviteSendFailed': 'The server invite could not be sent.',
  'social.userBlockFailed': 'The user could not be blocked.',
  'social.userUnblockFailed': 'The user block could not be removed.',
  'social.memberDirectoryLoadFailed': 'The member directory could not be loaded.',
  'social.groupCreateFailed': 'The group could not be created.',
} satisfies NamespaceMessages<`social.${string}`>;
