import type { NamespaceMessages } from '../../types';

// The workspace's failure toasts; the social screens bring the rest of the namespace.
export const social = {
  'social.directMessageOpenFailed': 'The direct message could not be opened.',
  'social.serverInviteSendFailed': 'The server invite could not be sent.',
  'social.userBlockFailed': 'The user could not be blocked.',
  'social.userUnblockFailed': 'The user block could not be removed.',
  'social.memberDirectoryLoadFailed': 'The member directory could not be loaded.',
  'social.groupCreateFailed': 'The group could not be created.',
} satisfies NamespaceMessages<`social.${string}`>;
