import type { Id, ImageUrl, UserLabel } from './common';

/** A participant as the service lists it (voice state and conversation participants). */
export interface VoiceParticipantEntry {
  userId: Id;
  displayName: UserLabel;
  avatarUrl: ImageUrl | null;
}

/** One voice channel of GET /servers/{serverId}/voice-state. */
export interface VoiceChannelState {
  channelId: Id;
  participants: VoiceParticipantEntry[];
}

/** Answer of GET /servers/{serverId}/voice-state. */
export type ServerVoiceState = VoiceChannelState[];

/** A participant as the client keeps it. */
export interface VoiceParticipant {
  userId: Id;
  displayName: UserLabel;
  avatarUrl: ImageUrl | null;
  /** Microphone off. */
  isMuted: boolean;
  isSpeaking: boolean;
  isScreenSharing: boolean;
  screenShareLabel: UserLabel | null;
}

/** Answer of a voice join. */
export interface VoiceJoinResponse {
  /** Access token for the media server. */
  token: string;
  /** The media server's address. */
  url: string;
  participants?: VoiceParticipantEntry[];
  /** True when missing. */
  canPublishMicrophone?: boolean;
  /** When missing: true for a channel, false for a conversation. */
  canShareScreen?: boolean;
}

/**
 * The participant a listed entry stands for: nothing known yet about its
 * microphone, speech or screen. The service may leave the avatar out, and a
 * blank name shows the user id, so no row is ever nameless.
 */
export function toVoiceParticipant(entry: VoiceParticipantEntry): VoiceParticipant {
  const name = typeof entry.displayName === 'string' ? entry.displayName : '';
  return {
    userId: entry.userId,
    displayName: name.trim() ? name : entry.userId,
    avatarUrl: entry.avatarUrl ?? null,
    isMuted: false,
    isSpeaking: false,
    isScreenSharing: false,
    screenShareLabel: null,
  };
}
