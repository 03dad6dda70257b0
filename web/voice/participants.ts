// From what the service and the media server say about people in a room to the
// records the voice store keeps.
import { useAuthStore } from '../core/session';
import { useServerStore, useVoiceStore } from '../core/stores';
import type { ConnectionQuality as StoreQuality } from '../core/stores/voiceStore';
import { toVoiceParticipant, type VoiceParticipant, type VoiceParticipantEntry } from '../core/records';
import { ConnectionQuality, type MediaParticipant } from './media/livekit';

/** A participant listed by the service: nothing known yet about microphone, speech or screen. */
export function toInitialVoiceParticipant(entry: VoiceParticipantEntry): VoiceParticipant {
  return toVoiceParticipant(entry);
}

function listedAvatar(userId: string): string | null {
  const voice = useVoiceStore.getState();
  const lists: VoiceParticipant[][] = [voice.participants];
  if (voice.activeChannelId) lists.push(voice.channelParticipants[voice.activeChannelId] ?? []);
  if (voice.activeConversationId) lists.push(voice.conversationParticipants[voice.activeConversationId] ?? []);
  for (const list of lists) {
    const entry = list.find((participant) => participant.userId === userId);
    if (entry) return entry.avatarUrl ?? null;
  }
  return null;
}

/** A participant as the media server shows it, with the avatar the service listed. */
export function toRoomVoiceParticipant(participant: MediaParticipant): VoiceParticipant {
  const userId = participant.identity;
  const me = useAuthStore.getState().user;
  const avatarUrl = listedAvatar(userId) ?? (me && me.id === userId ? (me.avatarUrl ?? null) : null);
  return {
    userId,
    displayName: participant.name?.trim() ? participant.name : userId,
    avatarUrl,
    isMuted: !participant.isMicrophoneEnabled,
    isSpeaking: participant.isSpeaking,
    isScreenSharing: false,
    screenShareLabel: null,
  };
}

export function syncParticipantFlags(participant: MediaParticipant): void {
  useVoiceStore.getState().updateParticipant(participant.identity, {
    isMuted: !participant.isMicrophoneEnabled,
    isSpeaking: participant.isSpeaking,
  });
}

export function mapConnectionQuality(quality: unknown): StoreQuality {
  switch (quality) {
    case ConnectionQuality.Excellent:
      return 'excellent';
    case ConnectionQuality.Good:
      return 'good';
    case ConnectionQuality.Poor:
      return 'poor';
    case ConnectionQuality.Lost:
      return 'lost';
    default:
      return 'unknown';
  }
}

/** The server whose channel list holds the channel, first in map order. */
export function findServerIdOfChannel(channelId: string | null | undefined): string | null {
  if (!channelId) return null;
  for (const [serverId, channels] of Object.entries(useServerStore.getState().channels)) {
    if ((channels ?? []).some((channel) => channel.id === channelId)) return serverId;
  }
  return null;
}
