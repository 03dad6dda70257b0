// How a notification looks on the wire.
import type { NotificationRecord } from '../records/socialState.js';
import { socialOf } from '../records/socialState.js';
import type { State } from '../records/state.js';
import { userOf } from './people.js';

export function notificationAnswer(state: State, record: NotificationRecord) {
  const social = socialOf(state);
  const actor = record.actorId ? userOf(state, record.actorId) : undefined;
  return {
    id: record.id,
    type: record.type,
    friendshipId: record.friendshipId,
    serverId: record.serverId,
    serverName: record.serverId ? (state.servers.get(record.serverId)?.name ?? null) : null,
    channelId: record.channelId,
    channelName: record.channelId ? (state.channels.get(record.channelId)?.name ?? null) : null,
    messageId: record.messageId,
    conversationId: record.conversationId,
    conversationName: record.conversationId ? (social.conversations.get(record.conversationId)?.name ?? null) : null,
    conversationMessageId: record.conversationMessageId,
    actor: actor ? { userId: actor.id, displayName: actor.displayName, avatarUrl: actor.avatarUrl } : null,
    title: record.title,
    body: record.body,
    isRead: record.isRead,
    createdAt: record.createdAt,
    readAt: record.readAt,
  };
}
