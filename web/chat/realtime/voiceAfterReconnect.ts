// While the hub was down no voice event arrived, and the page's own call may
// have ended with the connection (a restarted service forgets its rooms and
// never says so), so after a reconnect who is in each voice channel is fetched
// again, as at start. The page's own entry is left out of the channel whose
// call it lost: it has no media session there, and the service drops such a
// listing once its grace has passed.
import { serverApi } from '../../core/api';
import { readVoiceResume } from '../../core/services';
import { currentSessionGeneration, useAuthStore } from '../../core/session';
import type { VoiceParticipant } from '../../core/records';
import { toVoiceStateSnapshot, useServerStore, useVoiceStore, type IdMap } from '../../core/stores';

/** The channel of the page's call that ended without a leave, while no session of the page is there. */
function lostCallChannelId(): string | null {
  const resume = readVoiceResume();
  if (resume?.scope !== 'channel') return null;
  const voice = useVoiceStore.getState();
  const inSession = voice.room !== null || voice.connecting || voice.activeChannelId === resume.roomId;
  return inSession ? null : resume.roomId;
}

function withoutOwnLostEntry(snapshot: IdMap<VoiceParticipant[]>, channelId: string | null): IdMap<VoiceParticipant[]> {
  const ownId = useAuthStore.getState().user?.id;
  const list = channelId ? snapshot[channelId] : undefined;
  if (!channelId || !ownId || !list) return snapshot;
  return { ...snapshot, [channelId]: list.filter((entry) => entry.userId !== ownId) };
}

async function refetchServerVoiceState(serverId: string, stillWanted: () => boolean, lostChannelId: string | null): Promise<void> {
  const voiceState = await serverApi.getVoiceState(serverId);
  if (!stillWanted()) return;
  const voiceChannelIds = (useServerStore.getState().channels[serverId] ?? []).filter((channel) => channel.type === 'voice').map((channel) => channel.id);
  useVoiceStore.getState().setChannelParticipantsSnapshot(voiceChannelIds, withoutOwnLostEntry(toVoiceStateSnapshot(voiceState), lostChannelId));
}

/** Failures keep the lists shown; the voice events and the next reconnect keep them current. */
export async function refetchVoiceOccupancyAfterReconnect(serverIds: readonly string[]): Promise<void> {
  const session = currentSessionGeneration();
  const stillWanted = () => session === currentSessionGeneration();
  const lostChannelId = lostCallChannelId();
  await Promise.all(serverIds.map((serverId) => refetchServerVoiceState(serverId, stillWanted, lostChannelId).catch(() => undefined)));
}
