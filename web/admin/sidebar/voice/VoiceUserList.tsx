// Stands in for the people listed under a voice channel, with their menu and
// their drag between voice channels, until that part of the sidebar is built.
// The row already shows how many are in the channel; this shows no one yet.
import type { Channel } from '../../../core/records';

export interface VoiceUserListProps {
  channel: Channel;
}

export function VoiceUserList(_props: VoiceUserListProps) {
  return null;
}
