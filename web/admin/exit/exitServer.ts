// Deleting or leaving a server: out of its voice channel first (wherever the
// user sits in it, not only in the open server), then the service, then the
// hub groups and the client's copy of the server.
import { leaveChannel, leaveServer } from '../../chat';
import { serverApi } from '../../core/api';
import type { Server } from '../../core/records';
import { leaveVoiceChannel } from '../../core/services';
import { useServerStore, useVoiceStore } from '../../core/stores';
import type { ServerExitMode } from '../permissions';

export interface ServerExitOutcome {
  /** The servers that are left, in dock order. */
  remaining: Server[];
  /** The server was the open one. */
  wasActive: boolean;
}

/**
 * Rejects only when leaving voice or the service's call failed; then the
 * server is kept. Once the service has accepted, the rest cannot fail.
 */
export async function exitServer(server: Server, mode: ServerExitMode): Promise<ServerExitOutcome> {
  const before = useServerStore.getState();
  const remaining = before.servers.filter((listed) => listed.id !== server.id);
  const wasActive = before.activeServerId === server.id;
  const channelIds = new Set((before.channels[server.id] ?? []).map((channel) => channel.id));

  const voiceChannelId = useVoiceStore.getState().activeChannelId;
  if (voiceChannelId !== null && channelIds.has(voiceChannelId)) await leaveVoiceChannel();

  if (mode === 'delete') await serverApi.delete(server.id);
  else await serverApi.leave(server.id);

  // The server is gone on the service: a hub that cannot be told now drops the
  // groups on its next reconnect, so nothing here may turn this into a failure.
  const { activeChannelId, activeTextChannelId } = useServerStore.getState();
  for (const openId of new Set([activeChannelId, activeTextChannelId])) {
    if (openId !== null && channelIds.has(openId)) await leaveChannel(openId).catch(() => undefined);
  }
  await leaveServer(server.id).catch(() => undefined);
  useServerStore.getState().removeServer(server.id);
  return { remaining, wasActive };
}
