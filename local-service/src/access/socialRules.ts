// Who may reach whom: friendships and blocks between two users.
import type { ConversationRecord, FriendshipRecord } from '../records/socialState.js';
import { socialOf } from '../records/socialState.js';
import type { State } from '../records/state.js';

export function areFriends(state: State, a: string, b: string): boolean {
  for (const friendship of socialOf(state).friendships.values()) {
    if (friendship.status !== 'accepted') continue;
    if ((friendship.requesterId === a && friendship.addresseeId === b) || (friendship.requesterId === b && friendship.addresseeId === a)) return true;
  }
  return false;
}

/** The user's accepted friendships, each with the friend's id. */
export function friendshipsOf(state: State, userId: string): Array<{ friendId: string; friendship: FriendshipRecord }> {
  return [...socialOf(state).friendships.values()]
    .filter((friendship) => friendship.status === 'accepted' && (friendship.requesterId === userId || friendship.addresseeId === userId))
    .map((friendship) => ({ friendId: friendship.requesterId === userId ? friendship.addresseeId : friendship.requesterId, friendship }));
}

/** The direct conversation of two different users: exactly the two of them. */
export function directConversationOf(state: State, a: string, b: string): ConversationRecord | undefined {
  if (a === b) return undefined;
  return [...socialOf(state).conversations.values()].find(
    (conversation) => conversation.type === 'direct' && conversation.memberIds.length === 2 && conversation.memberIds.includes(a) && conversation.memberIds.includes(b),
  );
}

/** Either of the two blocked the other. */
export function blockedBetween(state: State, a: string, b: string): boolean {
  return socialOf(state).blocks.some(
    (block) => (block.blockerId === a && block.blockedId === b) || (block.blockerId === b && block.blockedId === a),
  );
}

/** A text value of a request body, or undefined when absent or not a non-empty text. */
export function textField(body: Record<string, unknown>, key: string): string | undefined {
  const value = body[key];
  return typeof value === 'string' && value.trim() !== '' ? value : undefined;
}
