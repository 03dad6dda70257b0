// The texts a notification shows: its kind, headline, preview, avatar letter and place.
import { avatarInitial, isolateText, labelText, labelSource } from '../../core/format';
import { translate, type DictionaryKey } from '../../core/i18n';
import type { AppNotification } from '../../core/notifications/records';
import type { Channel, Server, UserLabel } from '../../core/records';

const productName = 'Quorvel';

const kindKeys: Partial<Record<AppNotification['type'], DictionaryKey>> = {
  channelTag: 'notifications.kind.tag',
  reply: 'notifications.kind.reply',
  reaction: 'notifications.kind.reaction',
  friendRequest: 'notifications.kind.friend',
  friendAccepted: 'notifications.kind.friend',
  conversation: 'notifications.kind.conversation',
  conversationVoicePing: 'notifications.kind.call',
};

export function notificationKindLabel(notification: AppNotification): string {
  return translate(kindKeys[notification.type] ?? 'notifications.kind.default');
}

const actorHeadlineKeys: Partial<Record<AppNotification['type'], DictionaryKey>> = {
  channelTag: 'notifications.headline.tag',
  reply: 'notifications.headline.reply',
  reaction: 'notifications.headline.reaction',
  friendRequest: 'notifications.headline.friendRequest',
  friendAccepted: 'notifications.headline.friendAccepted',
};

/**
 * The headline: a sentence with the name alone isolated in it, never the whole
 * line, which would take the name's direction ("sent you a friend request
 * علی"). A service title that names the actor, in a kind with a sentence of
 * its own, gives way to that sentence, built around the name set apart.
 */
export function notificationHeadline(notification: AppNotification): string {
  const actorKey = actorHeadlineKeys[notification.type];
  const actor = notification.actorDisplayName;
  const title = labelText(notification.title).trim();
  const namesActor = !!actorKey && !!actor && !!notification.title?.includes(labelSource(actor));
  if (title && !namesActor) return title;
  if (actorKey) {
    const actor = notification.actorDisplayName == null ? translate('notifications.actor.someone') : isolateText(notification.actorDisplayName);
    return translate(actorKey, { actor });
  }
  const conversationName = notification.conversationName == null ? null : isolateText(notification.conversationName);
  if (notification.type === 'conversation') return conversationName ?? translate('notifications.headline.conversationDefault');
  if (notification.type === 'conversationVoicePing') return conversationName ?? translate('notifications.headline.callDefault');
  return notification.actorDisplayName == null ? translate('notifications.headline.default') : isolateText(notification.actorDisplayName);
}

export function notificationPreview(notification: AppNotification): string {
  const text = labelText(notification.preview).trim() || labelText(notification.body).trim();
  if (text) return text;
  return translate(notification.type === 'channelTag' ? 'notifications.preview.tag' : 'notifications.preview.default');
}

export function notificationAvatarLetter(notification: AppNotification): string {
  return [notification.actorDisplayName, notification.serverName, notification.channelName, productName].map(avatarInitial).find((initial) => initial !== '')!;
}

/** Where a notification happened: its conversation or server. */
export function notificationServerName(notification: AppNotification, servers: readonly Server[]): UserLabel {
  return (
    notification.conversationName ??
    notification.serverName ??
    servers.find((server) => server.id === notification.serverId)?.name ??
    translate('chat.notification.unknownServer')
  );
}

/** Its channel, or an empty text when it has none that can be named. */
export function notificationChannelName(notification: AppNotification, channels: Readonly<Record<string, Channel[]>>): UserLabel {
  if (notification.channelName) return notification.channelName;
  if (!notification.serverId || !notification.channelId) return '';
  return channels[notification.serverId]?.find((channel) => channel.id === notification.channelId)?.name ?? '';
}

/** The badge's text: the count up to 99, then "99+". */
export function unreadBadgeText(count: number): string {
  return count > 99 ? '99+' : String(count);
}
