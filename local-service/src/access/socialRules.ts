// Who may reach whom: friendships and blocks between two users.
import { socialOf } from '../records/socialState.js';
import type { State } from '../records/state.js';

export function areFriends(state: State, a: string, b: string): boolean {
  for (const friendship of socialOf(state).friendships.values()) {
    if (friendship.status !== 'accepted') continue;
    if ((friendship.requesterId === a && friendship.addresseeId === b) || (friendship.requesterId === b && friendship.addresseeId === a)) return true;
  }
  return false;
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
