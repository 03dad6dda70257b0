// Moving between servers and channels, and back into the voice room of the
// last visit.
import { joinServer } from '../chat';
import { notificationApi } from '../core/api';
import type { Channel } from '../core/records';
import { hasMemberPermission } from '../core/permissions';
import { currentSessionGeneration, useAuthStore } from '../core/session';
import { joinConversationVoice, joinVoiceChannel, leaveVoiceChannel, readVoiceResume } from '../core/services';
import {
  firstTextChannelId,
  loadServerBundle,
  useConversationStore,
  useNotificationStore,
  useReadStateStore,
  useServerStore,
  useWorkspaceStore,
  type ServerBundle,
} from '../core/stores';
import { clearViewedScreenShare } from '../core/stores/workspaceViews';

/**
 * Opens a server in the server workspace and settles its active channels once
 * its structure is loaded. `session` is the session the work began in (an
 * invite's join, say): once it has ended, nothing more is done for it.
 * `requested` is its structure when that was asked for already (at the start).
 */
export async function openServer(
  serverId: string,
  session: number = currentSessionGeneration(),
  requested?: Promise<ServerBundle>,
): Promise<Channel[]> {
  clearViewedScreenShare();
  useWorkspaceStore.getState().setActiveWorkspace('server');
  useServerStore.getState().setActiveServer(serverId);
  joinServer(serverId, { session }).catch((error: unknown) => console.warn('[app] joining the server group failed', error));
  const channels = await loadServerBundle(serverId, requested);
  if (session !== currentSessionGeneration()) return channels;

  const store = useServerStore.getState();
  // Another server opened while this one loaded: its choice stands.
  if (store.activeServerId !== serverId) return channels;
  const firstText = firstTextChannelId(channels);
  const isTextHere = (id: string | null) => channels.some((channel) => channel.id === id && channel.type === 'text');
  if (!isTextHere(store.activeTextChannelId)) store.setActiveTextChannel(firstText);
  if (!channels.some((channel) => channel.id === store.activeChannelId)) store.setActiveChannel(firstText);
  return channels;
}

// The text channel last marked read while shown; cleared while none is shown,
// so coming back to it marks it again.
let markedShown: string | null = null;

/** A text channel on screen counts as read: its counter, its notifications here and at the service. */
function markChannelRead(channelId: string): void {
  markedShown = channelId;
  useReadStateStore.getState().clearCount(channelId);
  useNotificationStore.getState().markChannelNotificationsAsRead(channelId);
  notificationApi.markChannelAsRead(channelId).catch(() => undefined);
}

/**
 * Follows the text channel on screen, however it came there (a server
 * selected, the start, a notification, a link, a deleted channel's fallback):
 * each one shown counts as read, as a click on it does.
 */
export function shownChannelChanged(channelId: string | null): void {
  if (channelId === null) markedShown = null;
  else if (channelId !== markedShown) markChannelRead(channelId);
}

/** A voice channel is joined (shown only, where the user may not connect); a text channel is shown and counts as read. */
export function openChannel(channel: Channel): void {
  clearViewedScreenShare();
  const servers = useServerStore.getState();
  if (channel.type === 'voice') {
    servers.setActiveChannel(channel.id);
    const server = servers.servers.find((entry) => entry.id === channel.serverId);
    if (!hasMemberPermission(server, channel, 'Connect', useAuthStore.getState().user?.id)) return;
    joinVoiceChannel(channel.id).catch((error: unknown) => console.warn('[app] joining the voice channel failed', error));
    return;
  }
  markChannelRead(channel.id);
  servers.setActiveTextChannel(channel.id);
  servers.setActiveChannel(channel.id);
}

/** Back to the server's text channel, then out of voice. */
export async function leaveVoice(): Promise<void> {
  const servers = useServerStore.getState();
  const channels = servers.activeServerId ? (servers.channels[servers.activeServerId] ?? []) : [];
  const kept = channels.find((channel) => channel.id === servers.activeTextChannelId && channel.type === 'text');
  servers.setActiveChannel(kept?.id ?? firstTextChannelId(channels));
  await leaveVoiceChannel();
}

/** `resumed`: the room is joined again; `serverOpened`: only its server could be opened. */
type VoiceResumeOutcome = 'resumed' | 'serverOpened' | 'none';

export async function resumeVoice(): Promise<VoiceResumeOutcome> {
  const entry = readVoiceResume();
  if (!entry) return 'none';

  if (entry.scope === 'conversation') {
    if (!useConversationStore.getState().summaries[entry.roomId]) return 'none';
    clearViewedScreenShare();
    const workspace = useWorkspaceStore.getState();
    workspace.setActiveWorkspace('friends');
    workspace.setSelectedDirectContact(null);
    workspace.setSelectedConversationId(entry.roomId);
    joinConversationVoice(entry.roomId).catch((error: unknown) => console.warn('[app] resuming the call failed', error));
    return 'resumed';
  }

  const { serverId } = entry;
  if (!serverId || !useServerStore.getState().servers.some((server) => server.id === serverId)) return 'none';
  const channels = await openServer(serverId);
  const voiceChannel = channels.find((channel) => channel.id === entry.roomId && channel.type === 'voice');
  if (!voiceChannel) return 'serverOpened';
  openChannel(voiceChannel);
  return 'resumed';
}

/** Reloads a server's structure after a change made elsewhere. */
export async function reloadServer(serverId: string): Promise<void> {
  await loadServerBundle(serverId);
}
