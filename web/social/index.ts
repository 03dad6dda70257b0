// What the rest of the client uses of the social screens.
export { buildFriendContacts, sharedServerLabel, toDirectContact, type DirectContact, type DirectPerson } from './contacts';
export { sendServerInviteToUser, type SentServerInvite, type ServerInviteRequest } from './serverInvite';
export { ConversationInbox, type ConversationInboxProps } from './ConversationInbox';
export { ConversationMemberPicker, type ConversationMemberPickerProps } from './ConversationMemberPicker';
export { ConversationPanel, type ConversationPanelProps } from './ConversationPanel';
export { FriendsPanel, type FriendsPanelProps } from './FriendsPanel';
export { MemberPopout } from './MemberPopout';
export { UserProfileModal } from './UserProfileModal';
export { clampBetween, placeMemberPopout } from './popoutPlacement';
