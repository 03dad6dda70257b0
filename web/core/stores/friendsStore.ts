import { create } from 'zustand';
import type { BlockedUser, Friend, FriendRequest, FriendsOverview, Presence, UserSearchResult, UserLabel } from '../records';
import { registerSessionReset } from '../session/resetRegistry';
import { definedFields, keepOldFields, mapWhere, mergeFields, removeWhere } from './collections';

/** A user's new name or picture, as profile events carry them. */
export interface FriendProfileChanges {
  displayName?: UserLabel;
  avatarUrl?: string | null;
  username?: UserLabel;
}

export interface FriendsStoreFields {
  friends: Friend[];
  incomingRequests: FriendRequest[];
  outgoingRequests: FriendRequest[];
  /** Users this user blocked. */
  blockedUsers: BlockedUser[];
  /** Users who blocked this user. */
  blockedByUsers: BlockedUser[];
  overviewLoaded: boolean;
  overviewLoading: boolean;
  searchQuery: string;
  searchResults: UserSearchResult[];
  searchLoading: boolean;
}

interface FriendsStoreActions {
  applyOverview: (overview: FriendsOverview) => void;
  setOverviewLoading: (loading: boolean) => void;
  updateFriendStatus: (userId: string, status: Presence) => void;
  updateUserProfile: (userId: string, changes: FriendProfileChanges) => void;
  removeFriend: (userId: string) => void;
  setSearchQuery: (query: string) => void;
  setSearchResults: (results: UserSearchResult[]) => void;
  setSearchLoading: (loading: boolean) => void;
  reset: () => void;
}

export type FriendsState = FriendsStoreFields & FriendsStoreActions;

export function initialFriendsFields(): FriendsStoreFields {
  return {
    friends: [],
    incomingRequests: [],
    outgoingRequests: [],
    blockedUsers: [],
    blockedByUsers: [],
    overviewLoaded: false,
    overviewLoading: false,
    searchQuery: '',
    searchResults: [],
    searchLoading: false,
  };
}

/** The overview applied when loading it failed. */
export function emptyFriendsOverview(): FriendsOverview {
  return { friends: [], incomingRequests: [], outgoingRequests: [], blockedUsers: [], blockedByUsers: [] };
}

function keepOld<T extends { userId: string }>(list: T[], userId: string, changes: FriendProfileChanges): T[] {
  return mapWhere(list, (entry) => entry.userId === userId, (entry) => keepOldFields(entry, changes));
}

function keepOldInRequests(list: FriendRequest[], userId: string, changes: FriendProfileChanges): FriendRequest[] {
  return mapWhere(
    list,
    (request) => request.user.userId === userId,
    (request) => {
      const user = keepOldFields(request.user, changes);
      return user === request.user ? request : { ...request, user };
    },
  );
}

export const useFriendsStore = create<FriendsState>()((set) => ({
  ...initialFriendsFields(),

  applyOverview: (overview) =>
    set({
      friends: overview.friends,
      incomingRequests: overview.incomingRequests,
      outgoingRequests: overview.outgoingRequests,
      blockedUsers: overview.blockedUsers,
      blockedByUsers: overview.blockedByUsers,
      overviewLoaded: true,
      overviewLoading: false,
    }),

  setOverviewLoading: (loading) => set({ overviewLoading: loading }),

  updateFriendStatus: (userId, status) =>
    set((state) => ({
      friends: mapWhere(state.friends, (friend) => friend.userId === userId, (friend) => mergeFields(friend, { status })),
    })),

  // A friend takes the change as given; elsewhere a gap keeps the old value.
  updateUserProfile: (userId, changes) =>
    set((state) => ({
      friends: mapWhere(
        state.friends,
        (friend) => friend.userId === userId,
        (friend) => mergeFields(friend, definedFields(changes) as Partial<Friend>),
      ),
      incomingRequests: keepOldInRequests(state.incomingRequests, userId, changes),
      outgoingRequests: keepOldInRequests(state.outgoingRequests, userId, changes),
      blockedUsers: keepOld(state.blockedUsers, userId, changes),
      blockedByUsers: keepOld(state.blockedByUsers, userId, changes),
      searchResults: keepOld(state.searchResults, userId, changes),
    })),

  removeFriend: (userId) => set((state) => ({ friends: removeWhere(state.friends, (friend) => friend.userId === userId) })),

  setSearchQuery: (query) => set({ searchQuery: query }),

  setSearchResults: (results) => set({ searchResults: results }),

  setSearchLoading: (loading) => set({ searchLoading: loading }),

  reset: () => set(initialFriendsFields()),
}));

registerSessionReset('friends', () => useFriendsStore.getState().reset());
