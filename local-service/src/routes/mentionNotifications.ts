// Mentions in a channel message become notifications for the people mentioned.
import type { ServiceCore } from '../core.js';
import { notificationAnswer } from '../wire/notifications.js';
import type { MessageRecord, NotificationRecord } from '../records/socialState.js';
import { socialOf } from '../records/socialState.js';
import type { ChannelRecord, State } from '../records/state.js';
import { channelPermissions } from '../access/channelAccess.js';
import { memberNickname, memberOf, newId } from '../records/state.js';
import { publishNotificationCounts } from './notifications.js';

const uuid = '[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}';
const userMention = new RegExp(`<@(${uuid})>`, 'g');
const roleMention = new RegExp(`<@&(${uuid})>`, 'g');
const bodyMaxLength = 240;

/** The message as a reader sees it: mention tokens as "@" and the name. */
function readableContent(state: State, serverId: string, content: string): string {
  const text = content
    .replace(userMention, (_token, id: string) => {
      const member = memberOf(state, serverId, id);
      return `@${memberNickname(member) ?? state.users.get(id)?.displayName ?? 'unknown'}`;
    })
    .replace(roleMention, (_token, id: string) => `@${state.roles.get(id)?.name ?? 'role'}`);
  return text.length > bodyMaxLength ? `${text.slice(0, bodyMaxLength - 3)}...` : text;
}

/** Who a message mentions, each once: members named directly, and members of mentionable roles named. */
function mentionedUsers(state: State, message: MessageRecord, channel: ChannelRecord): Map<string, 'user_tagged' | 'role_tagged'> {
  const found = new Map<string, 'user_tagged' | 'role_tagged'>();
  for (const [, id] of message.content.matchAll(userMention)) found.set(id!, 'user_tagged');
  const roles = new Set<string>();
  for (const [, id] of message.content.matchAll(roleMention)) {
    const role = state.roles.get(id!);
    if (role && role.serverId === channel.serverId && role.mentionable && !role.isSystemDefault) roles.add(role.id);
  }
  for (const member of state.members.get(channel.serverId)?.values() ?? []) {
    if (!found.has(member.userId) && member.roleIds.some((roleId) => roles.has(roleId))) found.set(member.userId, 'role_tagged');
  }
  const server = state.servers.get(channel.serverId)!;
  for (const userId of [...found.keys()]) {
    const member = memberOf(state, channel.serverId, userId);
    const canSee = member !== undefined && channelPermissions(state, server, channel, userId).includes('ViewChannel');
    if (userId === message.authorId || !canSee || !member.mentionsEnabled) found.delete(userId);
  }
  return found;
}

/** Records a notification per mentioned user and tells them: the notification, then their counts. */
export function notifyMentions(core: ServiceCore, message: MessageRecord, channel: ChannelRecord): void {
  const state = core.state;
  const social = socialOf(state);
  for (const [userId, type] of mentionedUsers(state, message, channel)) {
    const record: NotificationRecord = {
      id: newId(),
      userId,
      type,
      friendshipId: null,
      serverId: channel.serverId,
      channelId: channel.id,
      messageId: message.id,
      conversationId: null,
      conversationMessageId: null,
      actorId: message.authorId,
      title: null,
      body: readableContent(state, channel.serverId, message.content),
      isRead: false,
      createdAt: message.createdAt,
      readAt: null,
    };
    social.notifications.set(record.id, record);
    core.publish('NotificationCreated', notificationAnswer(state, record), { userId });
    publishNotificationCounts(core, userId);
  }
}
