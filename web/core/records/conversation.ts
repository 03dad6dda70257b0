import type { Id, ImageUrl, IsoDateTime, Presence, UserLabel } from './common';

type ConversationType = 'direct' | 'group';

export interface ConversationMember {
  userId: Id;
  username: UserLabel;
  displayName: UserLabel;
  avatarUrl: ImageUrl | null;
  status: Presence;
  /** Owner of a group. */
  isOwner: boolean;
}

export interface ConversationLastMessage {
  authorId: Id;
  authorDisplayName: UserLabel;
  content: string;
}

/** Conversations are ordered by `lastMessageAt`, else `updatedAt`, newest first. */
export interface ConversationSummary {
  id: Id;
  type: ConversationType;
  /** Group name. */
  name: UserLabel | null;
  members: ConversationMember[];
  lastMessage: ConversationLastMessage | null;
  lastMessageAt: IsoDateTime | null;
  updatedAt: IsoDateTime;
}

export interface Friend {
  userId: Id;
  username: UserLabel;
  displayName: UserLabel;
  avatarUrl: ImageUrl | null;
  status: Presence;
  /** The direct conversation with this friend. */
  directConversationId: Id | null;
  friendsSince: IsoDateTime | null;
}

/** The other person of a friend request. */
export interface FriendRequestUser {
  userId: Id;
  username: UserLabel;
  displayName: UserLabel;
  avatarUrl: ImageUrl | null;
  status: Presence;
}

export interface FriendRequest {
  /** Names the request in accept, reject and cancel. */
  friendshipId: Id;
  createdAt: IsoDateTime;
  user: FriendRequestUser;
}

export interface BlockedUser {
  userId: Id;
  username: UserLabel;
  displayName: UserLabel;
  avatarUrl: ImageUrl | null;
  blockedAt: IsoDateTime;
}

/** Answer of GET /friends. */
export interface FriendsOverview {
  friends: Friend[];
  incomingRequests: FriendRequest[];
  outgoingRequests: FriendRequest[];
  /** Whom this user blocked. */
  blockedUsers: BlockedUser[];
  /** Who blocked this user. */
  blockedByUsers: BlockedUser[];
}

export type RelationshipState = 'friends' | 'blocked' | 'none' | 'rejected' | 'incoming' | 'outgoing';

/** Entry of the user search. */
export interface UserSearchResult {
  userId: Id;
  username: UserLabel;
  displayName: UserLabel;
  avatarUrl: ImageUrl | null;
  status: Presence;
  relationshipState: RelationshipState;
  /** The pending request, for `incoming` and `outgoing`. */
  friendshipId: Id | null;
}

export interface MutualServer {
  serverId: Id;
  name: UserLabel;
  iconUrl: ImageUrl | null;
  memberCount: number;
}

export interface MutualFriend {
  userId: Id;
  username: UserLabel;
  displayName: UserLabel;
  avatarUrl: ImageUrl | null;
}

/** Answer of GET /users/{userId}/profile. */
export interface UserProfileSummary {
  userId: Id;
  username: UserLabel;
  displayName: UserLabel;
  avatarUrl: ImageUrl | null;
  status: Presence;
  isCurrentUser: boolean;
  isBot: boolean;
  isFriend: boolean;
  friendsSince: IsoDateTime | null;
  directConversationId: Id | null;
  mutualServers: MutualServer[];
  mutualFriends: MutualFriend[];
}

/** A private note about another user. The service may answer without content, or with null. */
export interface UserNote {
  content?: string | null;
}
