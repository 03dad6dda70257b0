// A search answer is a snapshot: the friends overview, which the hub keeps
// current, says what holds now. A request accepted or withdrawn on the other
// side must not leave a stale button on the card.
import type { FriendsOverview, RelationshipState, UserSearchResult } from '../../core/records';

interface CardRelationship {
  relationshipState: RelationshipState;
  friendshipId: string | null;
}

/** The card's relationship by the overview once it is loaded; the search answer before that. */
export function currentRelationship(
  result: Pick<UserSearchResult, 'userId' | 'relationshipState' | 'friendshipId'>,
  overview: FriendsOverview | null,
): CardRelationship {
  if (!overview) return { relationshipState: result.relationshipState, friendshipId: result.friendshipId };
  const { userId } = result;
  // Only the blocker sees a block: the blocked person is not told.
  const blocked = overview.blockedUsers.some((entry) => entry.userId === userId);
  if (blocked) return { relationshipState: 'blocked', friendshipId: null };
  if (overview.friends.some((friend) => friend.userId === userId)) return { relationshipState: 'friends', friendshipId: null };
  const incoming = overview.incomingRequests.find((request) => request.user.userId === userId);
  if (incoming) return { relationshipState: 'incoming', friendshipId: incoming.friendshipId };
  const outgoing = overview.outgoingRequests.find((request) => request.user.userId === userId);
  if (outgoing) return { relationshipState: 'outgoing', friendshipId: outgoing.friendshipId };
  // Nothing between the two any more; a rejection is only known from the search.
  return { relationshipState: result.relationshipState === 'rejected' ? 'rejected' : 'none', friendshipId: null };
}
