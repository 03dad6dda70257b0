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
import { count, entries, flag, id, list, listOrEmpty, noted, oneOf, optional, orElse, orNull, readerNote, record, text, time, type Reader } from './shape';
import { readPresence } from './server';

const no = () => false;

/** The signed-in user needs their id, handle and name; a wrong address reads as empty, a wrong avatar as none, a wrong flag as not. */
export const readUser: Reader<User> = record<User>(
  {
    id,
    username: text,
    displayName: text,
    email: orElse(text, () => ''),
    avatarUrl: orNull(text),
    status: readPresence,
    isPlatformAdmin: orElse(flag, no),
    allowDirectMessagesFromNonFriends: orElse(flag, no),
  },
  { unreadableWithout: ['id', 'username', 'displayName'] },
);

export const readAuthResponse: Reader<AuthResponse> = record<AuthResponse>({ user: readUser, accessToken: id, refreshToken: id });

/** A legal document needs its key, version, whether it must be accepted, its title and date; a wrong summary or label reads as empty, a wrong section is left out. */
const readLegalDocument: Reader<LegalDocument> = record<LegalDocument>(
  {
    slug: id,
    version: id,
    requiredForRegistration: orElse(flag, no),
    title: text,
    summary: orElse(text, () => ''),
    updatedAt: text,
    eyebrow: orElse(text, () => ''),
    sections: listOrEmpty(
      record<LegalDocumentSection>({ title: text, paragraphs: optional(list(text)), bullets: optional(list(text)) }, { unreadableWithout: ['title'] }),
      'legal section',
    ),
  },
  { unreadableWithout: ['slug', 'version', 'requiredForRegistration', 'title', 'updatedAt'] },
);

export const readLegalCatalog: Reader<LegalCatalog> = record<LegalCatalog>({ documents: entries(readLegalDocument, 'legal document') });

/** A conversation member needs their id, handle and name; a wrong avatar reads as none, a wrong owner flag as not. */
const readConversationMember: Reader<ConversationMember> = record<ConversationMember>(
  {
    userId: id,
    username: text,
    displayName: text,
    avatarUrl: orNull(text),
    status: readPresence,
    isOwner: orElse(flag, no),
  },
  { unreadableWithout: ['userId', 'username', 'displayName'] },
);

/** A conversation needs its id, kind and last change; a wrong name, last message or time reads as none, a member that does not fit is left out. */
export const readConversationSummary: Reader<ConversationSummary> = record<ConversationSummary>(
  {
    id,
    type: oneOf(['direct', 'group'] as const),
    name: orNull(text),
    members: listOrEmpty(readConversationMember, 'conversation member'),
    lastMessage: orNull(record<ConversationLastMessage>({ authorId: id, authorDisplayName: text, content: text })),
    lastMessageAt: orNull(time),
    updatedAt: time,
  },
  { unreadableWithout: ['id', 'type', 'updatedAt'] },
);

/** A friend needs their id, handle and name; a wrong avatar, conversation or date reads as none. */
export const readFriend: Reader<Friend> = record<Friend>(
  {
    userId: id,
    username: text,
    displayName: text,
    avatarUrl: orNull(text),
    status: readPresence,
    directConversationId: orNull(id),
    friendsSince: orNull(time),
  },
  { unreadableWithout: ['userId', 'username', 'displayName'] },
);

const readRequestUser: Reader<FriendRequestUser> = record<FriendRequestUser>(
  {
    userId: id,
    username: text,
    displayName: text,
    avatarUrl: orNull(text),
    status: readPresence,
  },
  { unreadableWithout: ['userId', 'username', 'displayName'] },
);

export const readFriendRequest: Reader<FriendRequest> = record<FriendRequest>({ friendshipId: id, createdAt: time, user: readRequestUser });

export const readBlockedUser: Reader<BlockedUser> = record<BlockedUser>(
  {
    userId: id,
    username: text,
    displayName: text,
    avatarUrl: orNull(text),
    blockedAt: time,
  },
  { unreadableWithout: ['userId', 'username', 'displayName', 'blockedAt'] },
);

/** Each list keeps the entries that fit; a missing or wrong list reads as empty. */
export const readFriendsOverview: Reader<FriendsOverview> = record<FriendsOverview>(
  {
    friends: orElse(entries(readFriend, 'friend'), () => []),
    incomingRequests: orElse(entries(readFriendRequest, 'friend request'), () => []),
    outgoingRequests: orElse(entries(readFriendRequest, 'friend request'), () => []),
    blockedUsers: orElse(entries(readBlockedUser, 'blocked user'), () => []),
    blockedByUsers: orElse(entries(readBlockedUser, 'blocked user'), () => []),
  },
  { unreadableWithout: [] },
);

/** A search result needs the person and how they relate to the user; a wrong avatar or request reads as none. */
export const readUserSearchResult: Reader<UserSearchResult> = record<UserSearchResult>(
  {
    userId: id,
    username: text,
    displayName: text,
    avatarUrl: orNull(text),
    status: readPresence,
    relationshipState: oneOf(['friends', 'blocked', 'none', 'rejected', 'incoming', 'outgoing'] as const),
    friendshipId: orNull(id),
  },
  { unreadableWithout: ['userId', 'username', 'displayName', 'relationshipState'] },
);

/** A profile needs the person; a wrong avatar, date or conversation reads as none, a wrong flag as not, a wrong list as empty. */
export const readUserProfileSummary: Reader<UserProfileSummary> = record<UserProfileSummary>(
  {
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
      entries(
        record<MutualServer>(
          { serverId: id, name: text, iconUrl: orNull(text), memberCount: orElse(count, () => 0) },
          { unreadableWithout: ['serverId', 'name'] },
        ),
        'mutual server',
      ),
      () => [],
    ),
    mutualFriends: orElse(
      entries(
        record<MutualFriend>(
          { userId: id, username: text, displayName: text, avatarUrl: orNull(text) },
          { unreadableWithout: ['userId', 'username', 'displayName'] },
        ),
        'mutual friend',
      ),
      () => [],
    ),
  },
  { unreadableWithout: ['userId', 'username', 'displayName'] },
);

const noteFields = record<UserNote>({ content: optional(orNull(text)) }, { unreadableWithout: [] });
/** The service may answer a note without a body; a wrong text reads as none. */
export const readUserNote: Reader<UserNote> = noted(
  (value, path) => (value === '' || value === null || value === undefined ? {} : noteFields(value, path)),
  readerNote(noteFields)!,
);
