// Voice events from the hub: who is in which room, a forced move, a call invite.
import { isolateText } from '../../core/format';
import { translate } from '../../core/i18n';
import type { VoiceParticipant } from '../../core/records';
import { joinVoiceChannel, refreshConversationVoiceParticipants } from '../../core/services';
import { toast, useServerStore, useVoiceStore } from '../../core/stores';
import { getStoredUserId } from './hubConnection';
import type { VoicePingPayload, VoiceStatePayload } from './hubPayloads';
import { reloadConversationSummary } from './hubReloads';
import { announceVoiceChange } from './screenChanges';

const tag = '[signalr]';

function freshParticipant(payload: VoiceStatePayload): VoiceParticipant {
  return {
    userId: payload.userId,
    displayName: payload.displayName ?? payload.userId,
    avatarUrl: payload.avatarUrl ?? null,
    isMuted: false,
    isSpeaking: false,
    isScreenSharing: false,
    screenShareLabel: null,
  };
}

/**
 * Whether someone may be listed in a voice channel: only a member of the
 * channel's server, while that server's members are known; never in a channel
 * of no server this page knows.
 */
function mayBeInVoiceChannel(channelId: string, userId: string): boolean {
  const { channels, members } = useServerStore.getState();
  const serverId = Object.keys(channels).find((id) => channels[id]?.some((channel) => channel.id === channelId));
  if (serverId === undefined) return false;
  const known = members[serverId];
  return !known || known.some((member) => member.userId === userId);
}

export function applyVoiceState(payload: VoiceStatePayload, scope: 'channel' | 'conversation'): void {
  const { action, placeId, userId } = payload;
  const voice = useVoiceStore.getState();
  const live = scope === 'channel' ? voice.activeChannelId === placeId : voice.activeScope === 'conversation' && voice.activeConversationId === placeId;
  const listBefore = (scope === 'channel' ? voice.channelParticipants : voice.conversationParticipants)[placeId] ?? [];
  if (action === 'joined') {
    if (scope === 'channel' && !mayBeInVoiceChannel(placeId, userId)) {
      console.warn(tag, 'VoiceStateChanged for someone who is not a member ignored', { channelId: placeId, userId });
      return;
    }
    const participant = freshParticipant(payload);
    if (scope === 'channel') voice.upsertChannelParticipant(placeId, participant);
    else voice.upsertConversationParticipant(placeId, participant);
    if (live) {
      useVoiceStore.getState().addParticipant(participant);
      announceVoiceChange(listBefore, 'joined', userId, payload.displayName);
    }
  } else {
    if (scope === 'channel') voice.removeChannelParticipant(placeId, userId);
    else voice.removeConversationParticipant(placeId, userId);
    if (live) {
      useVoiceStore.getState().removeParticipant(userId);
      announceVoiceChange(listBefore, 'left', userId, payload.displayName);
    }
  }
}

export function forcedVoiceMove({ fromChannelId, toChannelId }: { fromChannelId: string; toChannelId: string }): void {
  if (useVoiceStore.getState().activeChannelId !== fromChannelId) return;
  void joinVoiceChannel(toChannelId).catch((error: unknown) => {
    console.warn(`${tag} forced voice move failed`, error);
    toast.error(translate('signalr.voiceMoveFailed'));
  });
}

export function voicePing({ conversationId, conversationName, actorUserId, actorDisplayName }: VoicePingPayload): void {
  if (actorUserId && actorUserId === getStoredUserId()) return;
  void reloadConversationSummary(conversationId);
  void refreshConversationVoiceParticipants(conversationId).catch(() => undefined);
  const label = isolateText(conversationName?.trim()) || translate('signalr.voicePingDefaultLabel');
  const actor = isolateText(actorDisplayName?.trim()) || translate('common.unknown');
  toast.info(translate('signalr.voicePingInvite', { actor, label }));
}
