// Opening the place a notification points at: one path for a click on a
// desktop notification and on an entry of the notification centre.
import { conversationApi, serverApi } from '../core/api';
import type { NotificationTarget } from '../core/notifications/records';
import { currentSessionGeneration } from '../core/session';
import { firstTextChannelId, useChannelMessageStore, useConversationStore, useServerStore, useWorkspaceStore } from '../core/stores';
import { chooseConversation, showFriendsWorkspace } from './friendsNavigation';
import { openChannel, openServer } from './serverNavigation';

/** The ids a notification's place is read from (a centre entry and a desktop notification's target alike). */
type NotificationPlace = Pick<NotificationTarget, 'serverId' | 'channelId' | 'messageId' | 'conversationId'>;

async function openConversation(conversationId: string, session: number): Promise<void> {
  showFriendsWorkspace();
  // Not listed yet: chosen before it is listed, the choice would fall back to the newest at once.
  const listed = Boolean(useConversationStore.getState().summaries[conversationId]);
  if (listed) chooseConversation(conversationId);
  let conversation;
  try {
    conversation = await conversationApi.getConversation(conversationId);
  } catch {
    return;
  }
  // An answer that arrives after a sign-out belongs to nobody now.
  if (session !== currentSessionGeneration()) return;
  useConversationStore.getState().upsertConversationSummary(conversation);
  if (!listed) chooseConversation(conversationId);
}

/** Whether the user is in the server; one joined elsewhere since the list was loaded is listed first. */
async function isListedServer(serverId: string, session: number): Promise<boolean> {
  const listed = () => useServerStore.getState().servers.some((server) => server.id === serverId);
  if (listed()) return true;
  const servers = await serverApi.getAll();
  if (session !== currentSessionGeneration()) return false;
  useServerStore.getState().setServers(servers);
  return listed();
}

/** Opens the conversation, or the server, channel and message, a notification is about; a failure to open reaches the caller. */
export async function openNotification(place: NotificationPlace): Promise<void> {
  const session = currentSessionGeneration();
  if (place.conversationId) {
    await openConversation(place.conversationId, session);
    return;
  }
  const { serverId } = place;
  if (!serverId || !(await isListedServer(serverId, session))) return;

  const shownElsewhere =
    useServerStore.getState().activeServerId !== serverId || useWorkspaceStore.getState().activeWorkspace === 'friends';
  const channels = shownElsewhere ? await openServer(serverId, session) : (useServerStore.getState().channels[serverId] ?? []);
  if (session !== currentSessionGeneration()) return;

  const own = channels.find((channel) => channel.id === place.channelId);
  const channel = own ?? channels.find((channel) => channel.id === firstTextChannelId(channels));
  if (!channel) return;
  // A channel that is gone cannot hold the message: the fallback channel opens at its newest.
  if (place.messageId && own) {
    useChannelMessageStore.getState().queueJumpTarget({
      serverId,
      channelId: channel.id,
      messageId: place.messageId,
      source: 'notification',
    });
  }
  openChannel(channel);
}

/** A click on a desktop notification: a place that does not open leaves the user where they are. */
export function openNotificationTarget(target: NotificationTarget): Promise<void> {
  return openNotification(target).catch((error: unknown) => console.warn('[app] opening a notification failed', error));
}
