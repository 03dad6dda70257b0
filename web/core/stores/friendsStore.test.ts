import { beforeEach, describe, expect, it } from 'vitest';
import type { BlockedUser, Friend, FriendRequest, UserSearchResult } from '../records';
import { emptyFriendsOverview, useFriendsStore } from './friendsStore';

const store = () => useFriendsStore.getState();

const person = { userId: 'u', username: 'old', displayName: 'Old', avatarUrl: 'old.png' };
const friend: Friend = { ...person, status: 'online', directConversationId: null, friendsSince: '2026-01-01T00:00:00Z' };
const request: FriendRequest = { friendshipId: 'f', createdAt: '2026-01-01T00:00:00Z', user: { ...person, status: 'online' } };
const blocked: BlockedUser = { ...person, blockedAt: '2026-01-01T00:00:00Z' };
const result: UserSearchResult = { ...person, status: 'online', relationshipState: 'none', friendshipId: null };

beforeEach(() => {
  store().reset();
  store().applyOverview({
    friends: [friend],
    incomingRequests: [request],
    outgoingRequests: [request],
    blockedUsers: [blocked],
    blockedByUsers: [blocked],
  });
  store().setSearchResults([result]);
});

describe('friends store', () => {
  it('applyOverview fills the five lists and marks the overview loaded and not loading', () => {
    store().setOverviewLoading(true);
    store().applyOverview(emptyFriendsOverview());
    expect(store()).toMatchObject({ friends: [], incomingRequests: [], overviewLoaded: true, overviewLoading: false });
  });

  it('updateUserProfile: a friend takes a null avatar; everyone else keeps the old one', () => {
    store().updateUserProfile('u', { displayName: 'New', avatarUrl: null });
    const state = store();
    expect(state.friends[0]).toMatchObject({ displayName: 'New', avatarUrl: null, username: 'old' });
    for (const entry of [
      state.incomingRequests[0]?.user,
      state.outgoingRequests[0]?.user,
      state.blockedUsers[0],
      state.blockedByUsers[0],
      state.searchResults[0],
    ]) {
      expect(entry).toMatchObject({ displayName: 'New', avatarUrl: 'old.png', username: 'old' });
    }
  });

  it('updateUserProfile with a new user name reaches every list; another user changes nothing', () => {
    const friendsBefore = store().friends;
    store().updateUserProfile('someone-else', { displayName: 'X' });
    expect(store().friends).toBe(friendsBefore);

    store().updateUserProfile('u', { username: 'renamed' });
    expect(store().friends[0]?.username).toBe('renamed');
    expect(store().incomingRequests[0]?.user.username).toBe('renamed');
    expect(store().searchResults[0]?.username).toBe('renamed');
  });

  it('status and removal act on the friend with that id', () => {
    store().updateFriendStatus('u', 'idle');
    expect(store().friends[0]?.status).toBe('idle');
    store().removeFriend('u');
    expect(store().friends).toEqual([]);
  });

  it('reset empties every list and the query', () => {
    store().setSearchQuery('abc');
    store().setSearchLoading(true);
    store().reset();
    expect(store()).toMatchObject({
      friends: [],
      blockedByUsers: [],
      searchQuery: '',
      searchResults: [],
      searchLoading: false,
      overviewLoaded: false,
    });
  });
});
