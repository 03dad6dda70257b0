import { describe, expect, it } from 'vitest';
import type { FriendsOverview, RelationshipState } from '../../core/records';
import { emptyFriendsOverview } from '../../core/stores';
import { currentRelationship } from '../friends/relationship';

const person = { userId: 'u', username: 'u', displayName: 'U', avatarUrl: null, status: 'online' as const };
const request = (friendshipId: string) => ({ friendshipId, createdAt: '2026-01-01T00:00:00.000Z', user: person });
const blocked = { userId: 'u', username: 'u', displayName: 'U', avatarUrl: null, blockedAt: '2026-01-01T00:00:00.000Z' };

const overview = (changes: Partial<FriendsOverview>): FriendsOverview => ({ ...emptyFriendsOverview(), ...changes });

describe('currentRelationship', () => {
  it.each<[string, RelationshipState, string | null, FriendsOverview | null, RelationshipState, string | null]>([
    ['the search answer before the overview loaded', 'outgoing', 'f1', null, 'outgoing', 'f1'],
    ['an outgoing request the other side accepted', 'outgoing', 'f1', overview({ friends: [{ ...person, directConversationId: null, friendsSince: null }] }), 'friends', null],
    ['an outgoing request the other side rejected', 'outgoing', 'f1', overview({}), 'none', null],
    ['an incoming request that arrived after the search', 'none', null, overview({ incomingRequests: [request('f2')] }), 'incoming', 'f2'],
    ['a request sent from another tab', 'none', null, overview({ outgoingRequests: [request('f3')] }), 'outgoing', 'f3'],
    ['a friend who removed the user', 'friends', null, overview({}), 'none', null],
    ['a rejection the overview cannot know', 'rejected', null, overview({}), 'rejected', null],
    ['a block by the user', 'friends', null, overview({ blockedUsers: [blocked] }), 'blocked', null],
    ['a block by the other, which the user is not shown', 'none', null, overview({ blockedByUsers: [blocked] }), 'none', null],
    ['a lifted block', 'blocked', null, overview({}), 'none', null],
  ])('%s', (_name, state, friendshipId, current, expectedState, expectedId) => {
    expect(currentRelationship({ userId: 'u', relationshipState: state, friendshipId }, current)).toEqual({
      relationshipState: expectedState,
      friendshipId: expectedId,
    });
  });
});
