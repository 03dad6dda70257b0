// While the hub was down no unread or notification event arrived, so after a
// reconnect the counts are fetched again, as at start. The open channel is left
// out: it catches up its messages itself and is read where it is viewed.
import { notificationApi, serverApi } from '../../core/api';
import { currentSessionGeneration } from '../../core/session';
import { useNotificationStore, useReadStateStore, useServerStore } from '../../core/stores';

async function refetchServerReadStates(serverId: string, openChannelId: string | null, stillWanted: () => boolean): Promise<void> {
  const snapshots = await serverApi.getChannelReadStates(serverId);
  if (!stillWanted()) return;
  const textChannelIds = (useServerStore.getState().channels[serverId] ?? [])
    .filter((channel) => channel.type === 'text' && channel.id !== openChannelId)
    .map((channel) => channel.id);
  useReadStateStore.getState().setServerSnapshots(textChannelIds, snapshots);
}

async function refetchNotificationCenter(stillWanted: () => boolean): Promise<void> {
  const center = await notificationApi.getCenter();
  if (stillWanted()) useNotificationStore.getState().applyCenterSnapshot(center);
}

/** Failures keep the counts shown; the next reconnect tries again. */
export async function refetchCountsAfterReconnect(serverIds: readonly string[], openChannelId: string | null): Promise<void> {
  const session = currentSessionGeneration();
  const stillWanted = () => session === currentSessionGeneration();
  await Promise.all([
    ...serverIds.map((serverId) => refetchServerReadStates(serverId, openChannelId, stillWanted).catch(() => undefined)),
    refetchNotificationCenter(stillWanted).catch(() => undefined),
  ]);
}
