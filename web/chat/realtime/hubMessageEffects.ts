// What a channel message from the hub does beyond its list: it is counted as
// unread, and only in a channel the user has.
import type { Message } from '../../core/records';
import { useAuthStore } from '../../core/session';
import { useReadStateStore, useServerStore } from '../../core/stores';

/** Whether the channel is one the user has: listed in one of the user's servers whose channels are known. */
export function isOwnChannel(channelId: string): boolean {
  const { servers, channels } = useServerStore.getState();
  return servers.some((server) => channels[server.id]?.some((channel) => channel.id === channelId));
}

/**
 * Counts a channel message as unread unless it is the user's own, the user
 * reads that channel at its bottom, or the channel is not one the user has.
 */
export function countAsUnread(message: Message): void {
  const channelId = message.channelId;
  if (!channelId || !isOwnChannel(channelId)) return;
  if (message.authorId === useAuthStore.getState().user?.id) return;
  const { viewportChannelId, viewportAtBottom, incrementFromMessage } = useReadStateStore.getState();
  if (viewportChannelId === channelId && viewportAtBottom) return;
  incrementFromMessage(channelId, message.id, message.createdAt);
}
