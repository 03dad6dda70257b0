// Where a tray's message lives: which REST calls change its reactions and which
// store holds them.
import { conversationApi, messageApi, serverApi, userApi } from '../../core/api';
import type { CustomEmoji, MessageReaction, ReactionDetailsResponse, ReactionKey } from '../../core/records';
import { useChannelMessageStore, useConversationStore } from '../../core/stores';

export type ReactionScope = { kind: 'channel'; channelId: string; serverId?: string | null } | { kind: 'conversation'; conversationId: string };
export type CustomEmojiSource = { kind: 'server'; serverId: string } | { kind: 'global' };

/** The answer of a reaction change: the new list, or nothing when the service sent none. */
type ListAnswer = { reactions?: MessageReaction[] } | '' | null | undefined;

export function placeKeyOf(scope: ReactionScope): string {
  return scope.kind === 'channel' ? `channel:${scope.channelId}` : `conversation:${scope.conversationId}`;
}

/** The list the answer carries, or null. */
export function answeredList(answer: ListAnswer | unknown): MessageReaction[] | null {
  if (!answer || typeof answer !== 'object') return null;
  const list = (answer as { reactions?: unknown }).reactions;
  return Array.isArray(list) ? (list as MessageReaction[]) : null;
}

export function changeOwnReaction(scope: ReactionScope, messageId: string, key: ReactionKey, remove: boolean): Promise<ListAnswer> {
  if (scope.kind === 'channel') {
    return remove ? messageApi.removeReaction(scope.channelId, messageId, key) : messageApi.addReaction(scope.channelId, messageId, key);
  }
  return remove
    ? conversationApi.removeReaction(scope.conversationId, messageId, key)
    : conversationApi.addReaction(scope.conversationId, messageId, key);
}

export function fetchReactionDetails(scope: ReactionScope, messageId: string, key: ReactionKey): Promise<ReactionDetailsResponse> {
  return scope.kind === 'channel'
    ? messageApi.getReactionDetails(scope.channelId, messageId, key)
    : conversationApi.getReactionDetails(scope.conversationId, messageId, key);
}

export function clearReactions(scope: ReactionScope, messageId: string): Promise<unknown> {
  return scope.kind === 'channel'
    ? messageApi.clearAllReactions(scope.channelId, messageId)
    : conversationApi.clearAllReactions(scope.conversationId, messageId);
}

/** The message's list as its store holds it now. */
export function storedReactions(scope: ReactionScope, messageId: string): MessageReaction[] {
  const list =
    scope.kind === 'channel'
      ? useChannelMessageStore.getState().messages[scope.channelId]
      : useConversationStore.getState().messages[scope.conversationId];
  return list?.find((message) => message.id === messageId)?.reactions ?? [];
}

export function writeReactions(scope: ReactionScope, messageId: string, reactions: MessageReaction[]): void {
  if (scope.kind === 'channel') useChannelMessageStore.getState().setMessageReactions(scope.channelId, messageId, reactions);
  else useConversationStore.getState().setConversationMessageReactions(scope.conversationId, messageId, reactions);
}

export function fetchCustomEmojis(source: CustomEmojiSource): Promise<CustomEmoji[]> {
  return source.kind === 'server' ? serverApi.getEmojis(source.serverId) : userApi.getEmojis();
}
