// What a participant may send in a voice room, read from the service's own
// state: the media token carries it, and the media server checks it again
// whenever the state may have changed (a role edit, a server mute).
import { channelPermissions } from '../access/channelAccess.js';
import { socialOf } from '../records/socialState.js';
import type { State } from '../records/state.js';
import { memberOf } from '../records/state.js';

export type MediaSource = 'microphone' | 'screen_share' | 'screen_share_audio';

export interface VoiceGrants {
  /** The sources the participant may publish. */
  sources: MediaSource[];
  /** Muted by a moderator: the microphone is published but not heard. */
  serverMuted: boolean;
}

const noGrants: VoiceGrants = { sources: [], serverMuted: false };

/** A channel room grants by Speak and Stream; a conversation call carries the microphone only. */
export function voiceGrants(state: State, roomId: string, userId: string): VoiceGrants {
  const channel = state.channels.get(roomId);
  if (channel) {
    const server = state.servers.get(channel.serverId);
    const member = server && memberOf(state, server.id, userId);
    if (!server || !member) return noGrants;
    // The channel's own rules count: Speak or Stream may be taken away in one room only.
    const granted = channelPermissions(state, server, channel, userId);
    const sources: MediaSource[] = [];
    if (granted.includes('Speak')) sources.push('microphone');
    if (granted.includes('Stream')) sources.push('screen_share', 'screen_share_audio');
    return { sources, serverMuted: member.isMuted };
  }
  const conversation = socialOf(state).conversations.get(roomId);
  if (conversation?.memberIds.includes(userId)) return { sources: ['microphone'], serverMuted: false };
  return noGrants;
}
