// Server events from the hub that change more than one store: leaving a server
// (removed, or the user banned from it) and the user's own server mute.
import { leaveVoiceChannel, syncServerVoiceMuteState } from '../../core/services';
import { useServerStore, useVoiceStore } from '../../core/stores';
import { getStoredUserId, leaveChannel, leaveServer } from './hubConnection';

/** Leaves the server's voice room and groups without waiting, and drops its data at once. */
export function removeServerEverywhere(serverId: string): void {
  const servers = useServerStore.getState();
  const channelIds = new Set((servers.channels[serverId] ?? []).map((channel) => channel.id));
  const voiceChannelId = useVoiceStore.getState().activeChannelId;
  if (voiceChannelId !== null && channelIds.has(voiceChannelId)) void leaveVoiceChannel().catch(() => undefined);
  if (servers.activeChannelId !== null && channelIds.has(servers.activeChannelId)) {
    void leaveChannel(servers.activeChannelId).catch(() => undefined);
  }
  void leaveServer(serverId).catch(() => undefined);
  servers.removeServer(serverId);
}

export function applyOwnServerMute({ serverId, isMuted }: { serverId: string; isMuted: boolean }): void {
  const ownId = getStoredUserId();
  if (ownId) useServerStore.getState().updateMemberMute(serverId, ownId, isMuted);
  void syncServerVoiceMuteState(serverId, isMuted).catch(() => undefined);
}

export function applyOwnTextMute({ serverId, isTextMuted }: { serverId: string; isTextMuted: boolean }): void {
  const ownId = getStoredUserId();
  if (ownId) useServerStore.getState().updateMemberTextMute(serverId, ownId, isTextMuted);
}

export function applyBan({ serverId, userId, isActive }: { serverId: string; userId: string; isActive: boolean }): void {
  const ownId = getStoredUserId();
  if (ownId && userId === ownId && isActive) removeServerEverywhere(serverId);
}
