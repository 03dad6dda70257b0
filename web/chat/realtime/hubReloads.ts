// What hub events reload from the service. A reload that fails leaves the
// stores as they were and shows nothing; the next event of its kind tries again.
import { conversationApi, friendsApi } from '../../core/api';
import { apiBaseUrl } from '../../core/config';
import { fetchWithAuth } from '../../core/session';
import { firstTextChannelId, loadServerBundle, useConversationStore, useFriendsStore, useServerStore } from '../../core/stores';

const jsonHeaders = { 'Content-Type': 'application/json' };

export async function reloadFriendsOverview(): Promise<void> {
  const overview = await friendsApi.getOverview().catch(() => undefined);
  if (overview) useFriendsStore.getState().applyOverview(overview);
}

export async function reloadConversationSummary(conversationId: string): Promise<void> {
  const summary = await conversationApi.getConversation(conversationId).catch(() => undefined);
  if (summary) useConversationStore.getState().upsertConversationSummary(summary);
}

/** Tells the service a notification was seen; nothing waits for it, and its next counts bring a failure back in line. */
export function markNotificationsReadQuietly(body: { notificationIds: string[] }): void {
  void fetchWithAuth(
    `${apiBaseUrl}/notifications/read`,
    { method: 'POST', headers: jsonHeaders, body: JSON.stringify(body) },
    { minValiditySeconds: 30 },
  ).catch(() => undefined);
}

/** Reloads a server's structure; on the active server, a selection the new channels no longer hold moves to the first text channel. */
export async function refreshServerStructure(serverId: string): Promise<void> {
  let channels;
  try {
    channels = await loadServerBundle(serverId);
  } catch {
    return;
  }
  const servers = useServerStore.getState();
  if (servers.activeServerId !== serverId) return;
  const fallback = firstTextChannelId(channels);
  const isText = (channelId: string | null) => channels.some((channel) => channel.id === channelId && channel.type === 'text');
  if (!isText(servers.activeTextChannelId)) servers.setActiveTextChannel(fallback);
  const { activeChannelId } = useServerStore.getState();
  if (activeChannelId !== null && !channels.some((channel) => channel.id === activeChannelId)) {
    useServerStore.getState().setActiveChannel(fallback);
  }
}
