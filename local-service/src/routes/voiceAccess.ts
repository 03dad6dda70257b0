// Sitting in a channel's voice room needs what joining it needs: seeing the
// channel and Connect there. A change of rules, roles or members can take
// either away; whoever lost it is taken out of the room, which everyone who
// follows the room hears, and the media server then ends their session.
import { channelPermissions, maySeeChannel } from '../access/channelAccess.js';
import type { ServiceCore } from '../core.js';
import { socialOf } from '../records/socialState.js';
import type { ChannelRecord, State } from '../records/state.js';
import { memberOf } from '../records/state.js';
import { announceLeft, removeFromRoom } from './voice.js';

/** Whether the user may sit in the channel's voice room. */
export function maySitInVoice(state: State, channel: ChannelRecord, userId: string): boolean {
  const server = state.servers.get(channel.serverId);
  if (!server || !memberOf(state, server.id, userId)) return false;
  const granted = channelPermissions(state, server, channel, userId);
  return granted.includes('ViewChannel') && granted.includes('Connect');
}

/** Takes everyone out of the channel rooms they may no longer sit in; the service runs it after every change of access. */
export function leaveLostVoiceRooms(core: ServiceCore): void {
  const state = core.state;
  for (const [roomId, userIds] of [...socialOf(state).voiceRooms]) {
    const channel = state.channels.get(roomId);
    if (!channel) continue;
    for (const userId of userIds) {
      if (maySitInVoice(state, channel, userId)) continue;
      removeFromRoom({ core }, roomId, userId);
      // Who no longer sees the channel is not among its followers: they hear it themselves.
      if (!maySeeChannel(state, channel, userId)) announceLeft({ core }, roomId, userId, { userIds: [userId] });
    }
  }
}
