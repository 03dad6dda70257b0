// How members and other people look on the wire.
import type { MemberRecord, State, UserRecord } from '../records/state.js';
import { memberNickname } from '../records/state.js';

export function userOf(state: State, userId: string): UserRecord | undefined {
  return state.users.get(userId);
}

export const unknownUser = (userId: string) => ({ username: 'unknown', displayName: 'Unknown user', avatarUrl: null, status: 'offline' as const, id: userId, isBot: false });

export function memberAnswer(state: State, member: MemberRecord) {
  const user = userOf(state, member.userId) ?? unknownUser(member.userId);
  return {
    userId: member.userId,
    username: user.username,
    displayName: user.displayName,
    nickname: memberNickname(member),
    avatarUrl: user.avatarUrl,
    status: user.status,
    roleIds: [...member.roleIds],
    isMuted: member.isMuted,
    isTextMuted: member.isTextMuted,
    timedOutUntil: member.timedOutUntil,
    mentionsEnabled: member.mentionsEnabled,
    isBot: user.isBot,
    joinedAt: member.joinedAt,
  };
}

export function participantEntry(state: State, userId: string) {
  const user = userOf(state, userId) ?? unknownUser(userId);
  return { userId, displayName: user.displayName, avatarUrl: user.avatarUrl };
}
