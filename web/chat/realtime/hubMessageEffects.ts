// What a channel message from the hub does beyond its list: it is counted as
// unread, and only in a channel the user has.
import { serverApi } from '../../core/api';
import type { Message } from '../../core/records';
import { useAuthStore } from '../../core/session';
import { useReadStateStore, useServerStore } from '../../core/stores';

/** Whether the channel is one the user has: listed in one of the user's servers whose channels are known. */
export function isOwnChannel(channelId: string): boolean {
  const { servers, channels } = useServerStore.getState();
  return servers.some((server) => channels[server.id]?.some((channel) => channel.id === channelId));
}

// A message can come from one of the user's servers that no screen has opened
// yet, whose channels the page does not know: their ids are asked for once per
// user and server, and again after a miss no sooner than half a minute later
// (a channel made since), so a stranger's events cost few requests.
const refetchAfterMs = 30_000;
const unopenedServerChannels = new Map<string, { askedAt: number; ids: Promise<ReadonlySet<string>> }>();

function channelIdsOf(serverId: string, userId: string, afterMiss: boolean): Promise<ReadonlySet<string>> {
  const key = `${userId}\u0000${serverId}`;
  const known = unopenedServerChannels.get(key);
  if (known && !(afterMiss && Date.now() - known.askedAt >= refetchAfterMs)) return known.ids;
  const ids = serverApi.getChannels(serverId).then(
    (channels) => new Set(channels.map((channel) => channel.id)),
    () => {
      unopenedServerChannels.delete(key);
      return new Set<string>();
    },
  );
  unopenedServerChannels.set(key, { askedAt: Date.now(), ids });
  return ids;
}

/** Whether the channel belongs to one of the user's servers, asking the service for the channels of servers not opened yet. */
export async function isOwnChannelAsked(channelId: string): Promise<boolean> {
  if (isOwnChannel(channelId)) return true;
  const userId = useAuthStore.getState().user?.id;
  if (!userId) return false;
  const { servers, channels } = useServerStore.getState();
  const unopened = servers.filter((server) => !channels[server.id]).map((server) => server.id);
  const serverHolding = async (afterMiss: boolean) => {
    const lists = await Promise.all(unopened.map((serverId) => channelIdsOf(serverId, userId, afterMiss)));
    return unopened.find((_serverId, index) => lists[index]!.has(channelId));
  };
  const serverId = (await serverHolding(false)) ?? (await serverHolding(true));
  // Still the same user, and that server still theirs (or opened meanwhile).
  if (useAuthStore.getState().user?.id !== userId) return false;
  return isOwnChannel(channelId) || (serverId !== undefined && useServerStore.getState().servers.some((server) => server.id === serverId));
}

/**
 * Counts a channel message as unread unless it is the user's own, the user
 * reads that channel at its bottom, or the channel is not one the user has.
 */
export function countAsUnread(message: Message, ownChannel = Boolean(message.channelId && isOwnChannel(message.channelId))): void {
  const channelId = message.channelId;
  if (!channelId || !ownChannel) return;
  if (message.authorId === useAuthStore.getState().user?.id) return;
  const { viewportChannelId, viewportAtBottom, incrementFromMessage } = useReadStateStore.getState();
  if (viewportChannelId === channelId && viewportAtBottom) return;
  incrementFromMessage(channelId, message.id, message.createdAt);
}
