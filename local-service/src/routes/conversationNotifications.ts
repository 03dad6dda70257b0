// A message in a conversation leaves every other member a notification, as
// the real service does: the inbox badge and the bell count them.
import type { ServiceCore } from '../core.js';
import { notificationAnswer } from '../wire/notifications.js';
import type { ConversationRecord, MessageRecord, NotificationRecord } from '../records/socialState.js';
import { socialOf } from '../records/socialState.js';
import { newId } from '../records/state.js';
import { publishNotificationCounts } from './notifications.js';

const bodyMaxLength = 240;

/** Records the notification for each member but the author and tells them: the notification, then their counts. */
export function notifyConversationMessage(core: ServiceCore, message: MessageRecord, conversation: ConversationRecord): void {
  const social = socialOf(core.state);
  const body = message.content.length > bodyMaxLength ? `${message.content.slice(0, bodyMaxLength - 3)}...` : message.content;
  for (const userId of conversation.memberIds) {
    if (userId === message.authorId) continue;
    const record: NotificationRecord = {
      id: newId(),
      userId,
      type: 'conversation_message_received',
      friendshipId: null,
      serverId: null,
      channelId: null,
      messageId: null,
      conversationId: conversation.id,
      conversationMessageId: message.id,
      actorId: message.authorId,
      title: null,
      body,
      isRead: false,
      createdAt: message.createdAt,
      readAt: null,
    };
    social.notifications.set(record.id, record);
    core.publish('NotificationCreated', notificationAnswer(core.state, record), { userId });
    publishNotificationCounts(core, userId);
  }
}
