// Opening the place a notification points at.
import type { AppNotification } from '../core/notifications/records';
import { firstTextChannelId, useChannelMessageStore, useConversationStore, useServerStore, useWorkspaceStore } from '../core/stores';
import { chooseConversation, fetchIntoStore } from './friendsNavigation';
import { openChannel, openServer } from './serverNavigation';

async function openConversation(conversationId: string): Promise<void> {
  if (useConversationStore.getState().summaries[conversationId]) {
    chooseConversation(conversationId);
    await fetchIntoStore(conversationId);
    return;
  }
  // Not listed yet: chosen before it is listed, the choice would fall back to the newest at once.
  if (await fetchIntoStore(conversationId)) chooseConversation(conversationId);
}

export async function openNotification(notification: AppNotification): Promise<void> {
  if (notification.conversationId) {
    await openConversation(notification.conversationId);
    return;
  }
  const { serverId } = notification;
  if (!serverId || !useServerStore.getState().servers.some((server) => server.id === serverId)) return;

  const shownElsewhere =
    useServerStore.getState().activeServerId !== serverId || useWorkspaceStore.getState().activeWorkspace === 'friends';
  if (shownElsewhere) await openServer(serverId);

  const channels = useServerStore.getState().channels[serverId] ?? [];
  const own = channels.find((channel) => channel.id === notification.channelId);
  const channel = own ?? channels.find((channel) => channel.id === firstTextChannelId(channels));
  if (!channel) return;
  // A channel that is gone cannot hold the message: the fallback channel opens at its newest.
  if (notification.messageId && own) {
    useChannelMessageStore.getState().queueJumpTarget({
      serverId,
      channelId: channel.id,
      messageId: notification.messageId,
      source: 'notification',
    });
  }
  openChannel(channel);
}
