// The social subsystem's public pieces, for the workspace page and the member menus.
export {
  buildFriendContacts,
  collectSharedServers,
  presenceSortOrder,
  sharedServerLabel,
  toDirectContact,
  type DirectPerson,
  type DirectContact,
  type MemberListsByServer,
} from './contacts';
export {
  clipInboxPreview,
  conversationHeaderSubtitle,
  conversationHeaderTitle,
  conversationTitle,
  formatInboxTime,
  otherMember,
} from './conversationTitles';
export { sendServerInviteToUser, type SentServerInvite, type ServerInviteRequest } from './serverInvite';
export { ConversationInbox, type ConversationInboxProps } from './ConversationInbox';
export { ConversationMemberPicker, type ConversationMemberPickerProps } from './ConversationMemberPicker';
export { ConversationPanel, type ConversationPanelProps } from './ConversationPanel';
export { ConversationRenameModal, type ConversationRenameModalProps } from './ConversationRenameModal';
export { DmInviteCard, type DmInviteCardProps } from './invites/DmInviteCard';
export { parseServerInviteMessage, serverInvitePrefix, summarizeConversationText } from './invites/inviteMessage';
export { FriendsPanel, type FriendsPanelProps } from './FriendsPanel';
export type { DirectMessageTarget } from './friends/useFriendActions';
export { MemberPopout } from './MemberPopout';
export { UserProfileModal } from './UserProfileModal';
export { clampBetween, placeMemberPopout } from './popoutPlacement';
