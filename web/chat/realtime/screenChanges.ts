// Changes on the screen that happen away from focus, said once and briefly in
// the page's language through the live region: someone coming into or leaving
// the voice room the user is in, a mention of the user in another channel, a
// friend request. The sounds and badges that show them say nothing to a
// screen reader.
import { labelText } from '../../core/format';
import { translate } from '../../core/i18n';
import type { AppNotification } from '../../core/notifications/records';
import type { VoiceParticipant } from '../../core/records';
import { useAuthStore } from '../../core/session';
import { useServerStore, useVoiceStore } from '../../core/stores';
import { announce } from '../../core/ui/announcer';

/**
 * Someone came into or left the room the user is in: said only when the room's
 * list really changes, so a repeated event or the user's own join says nothing.
 */
export function announceVoiceChange(listBefore: readonly VoiceParticipant[], action: 'joined' | 'left', userId: string, displayName: string | undefined): void {
  if (userId === useAuthStore.getState().user?.id || !useVoiceStore.getState().activeScope) return;
  const listed = listBefore.find((participant) => participant.userId === userId);
  if (action === 'joined' ? listed : !listed) return;
  const name = labelText(listed?.displayName ?? displayName ?? '').trim();
  if (!name) return;
  announce(translate(action === 'joined' ? 'announcements.voiceJoined' : 'announcements.voiceLeft', { name }));
}

/** The channel's name, cleaned as everywhere, or an empty text. */
function channelNameOf(notification: AppNotification): string {
  const { channels } = useServerStore.getState();
  const list = notification.serverId ? channels[notification.serverId] : undefined;
  const name = notification.channelName ?? list?.find((channel) => channel.id === notification.channelId)?.name;
  return name ? labelText(name) : '';
}

/** A notification that only a badge would show: a mention elsewhere, a friend request. */
export function announceNotification(notification: AppNotification): void {
  if (notification.isRead) return;
  const actor = labelText(notification.actorDisplayName ?? '').trim() || translate('notifications.actor.someone');
  if (notification.type === 'friendRequest') {
    announce(translate('announcements.friendRequest', { actor }));
  } else if (notification.type === 'channelTag') {
    const channel = channelNameOf(notification).trim();
    announce(channel ? translate('announcements.mention', { actor, channel }) : translate('announcements.mentionNoChannel', { actor }));
  }
}
