// Who sits in a voice channel is news only to those who may see the channel:
// the voice-state list and its hub events leave hidden channels out.
import type { EventAudience } from '../core.js';

/** The hub audience of a voice channel's changes: the server's connections that may see it. */
export function voiceChannelAudience(channelId: string): EventAudience {
  return { channelViewers: channelId };
}
