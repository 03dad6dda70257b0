import type { AuthResponse, LegalCatalog, LegalDocument, LegalDocumentSection, User } from '../account';
import type {
  BlockedUser,
  ConversationLastMessage,
  ConversationMember,
  ConversationSummary,
  Friend,
  FriendRequest,
  FriendRequestUser,
  FriendsOverview,
  MutualFriend,
  MutualServer,
  UserNote,
  UserProfileSummary,
  UserSearchResult,
} from '../conversation';
import { count, entries, flag, id, list, listOrEmpty, oneOf, optional, orElse, orNull, record, text, time, type Reader } from './shape';
import { readPresence } from './server';

const no = () => false;

export const readUser: Reader<User> = record<User>({
  id,
  username: text,
  displayName: text,
  email: orElse(text, () => ''),
  avatarUrl: orNull(text),
  status: readPresence,
  isPlatformAdmin: orElse(flag, no),
  allowDirectMessagesFromNonFriends: orElse(flag, no),
});

export const readAuthResponse: Reader<AuthResponse> = record<AuthResponse>({ user: readUser, accessToken: id, refreshToken: id });

const readLegalDocument: Reader<LegalDocument> = record<LegalDocument>({
  slug: id,
  version: id,
  requiredForRegistration: orElse(flag, no),
  title: text,
  summary: orElse(text, () => ''),
  updatedAt: text,
  eyebrow: orElse(text, () => ''),
  sections: listOrEmpty(
    record<LegalDocumentSection>({ title: text, paragraphs: optional(list(text)), bullets: optional(list(text)) }),
  ),
});

export const readLegalCatalog: Reader<LegalCatalog> = record<LegalCatalog>({ documents: entries(readLegalDocument, 'legal document') });

const readConversationMember: Reader<ConversationMember> = record<ConversationMember>({
  userId: id,
  username: text,
  displayName: text,
  avatarUrl: orNull(text),
  status: readPresence,
  isOwner: orElse(flag, no),
});

export const readConversationSummary: Reader<ConversationSummary> = record<ConversationSummary>({
  id,
  type: oneOf(['direct', 'group'] as const),
  name: orNull(text),
  members: listOrEmpty(readConversationMember),
  lastMessage: orNull(record<ConversationLastMessage>({ authorId: id, authorDisplayName: text, content: text })),
  lastMessageAt: orNull(time),
  updatedAt: time,
});

export const readFriend: Reader<Friend> = record<Friend>({
  userId: id,
  username: text,
  displayName: text,
  avatarUrl: orNull(text),
  status: readPresence,
  directConversationId: orNull(id),
  friendsSince: orNull(time),
});

const readRequestUser: Reader<FriendRequestUser> = record<FriendRequestUser>({
  userId: id,
  username: text,
  displayName: text,
  avatarUrl: orNull(text),
  status: readPresence,
});

export const readFriendRequest: Reader<FriendRequest> = record<FriendRequest>({ friendshipId: id, createdAt: time, user: readRequestUser });

export const readBlockedUser: Reader<BlockedUser> = record<BlockedUser>({
  userId: id,
  username: text,
  displayName: text,
  avatarUrl: orNull(text),
  blockedAt: time,
});

/** Each list keeps the entries that fit; a missing list reads as empty. */
export const readFriendsOverview: Reader<FriendsOverview> = record<FriendsOverview>({
  friends: orElse(entries(readFriend, 'friend'), () => []),
  incomingRequests: orElse(entries(readFriendRequest, 'friend request'), () => []),
  outgoingRequests: orElse(entries(readFriendRequest, 'friend request'), () => []),
  blockedUsers: orElse(entries(readBlockedUser, 'blocked user'), () => []),
  blockedByUsers: orElse(entries(readBlockedUser, 'blocked user'), () => []),
});

export const readUserSearchResult: Reader<UserSearchResult> = record<UserSearchResult>({
  userId: id,
  username: text,
  displayName: text,
  avatarUrl: orNull(text),
  status: readPresence,
  relationshipState: oneOf(['friends', 'blocked', 'none', 'rejected', 'incoming', 'outgoing'] as const),
  friendshipId: orNull(id),
});

export const readUserProfileSummary: Reader<UserProfileSummary> = record<UserProfileSummary>({
  userId: id,
  username: text,
  displayName: text,
  avatarUrl: orNull(text),
  status: readPresence,
  isCurrentUser: orElse(flag, no),
  isBot: orElse(flag, no),
  isFriend: orElse(flag, no),
  friendsSince: orNull(time),
  directConversationId: orNull(id),
  mutualServers: orElse(
    entries(record<MutualServer>({ serverId: id, name: text, iconUrl: orNull(text), memberCount: orElse(count, () => 0) }), 'mutual server'),
    () => [],
  ),
  mutualFriends: orElse(
    entries(record<MutualFriend>({ userId: id, username: text, displayName: text, avatarUrl: orNull(text) }), 'mutual friend'),
    () => [],
  ),
});

const noteFields = record<UserNote>({ content: optional(orNull(text)) });
/** The service may answer a note without a body. */
export const readUserNote: Reader<UserNote> = (value, path) => (value === '' || value === null || value === undefined ? {} : noteFields(value, path));
