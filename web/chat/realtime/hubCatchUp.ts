import { refetchCountsAfterReconnect } from './countsAfterReconnect';
import { realtimeState } from './hubState';
import { fetchMissedMessages, rememberCatchUpPoints } from './missedMessages';
import { refetchVoiceOccupancyAfterReconnect } from './voiceAfterReconnect';

// Set once this session's hub has connected: later connects are reconnects,
// after which the counts the hub would have kept right are fetched again.
let connectedBefore = false;

/** The next connect is this session's first again. */
export function forgetEarlierConnects(): void {
  connectedBefore = false;
}

export function noteConnectionLost(): void {
  rememberCatchUpPoints({ channelId: realtimeState.desiredChannelId, conversationId: realtimeState.desiredConversationId });
}

/**
 * The open channel and conversation fetch what arrived while the connection
 * was not in their groups; after a reconnect the unread and notification
 * counts and who is in the voice channels are fetched again as well.
 */
export function catchUpJoinedPlaces(): void {
  const { joinedChannelId, joinedConversationId } = realtimeState;
  void fetchMissedMessages({ channelId: joinedChannelId, conversationId: joinedConversationId }).catch(() => undefined);
  if (connectedBefore) {
    void refetchCountsAfterReconnect([...realtimeState.joinedServerIds], joinedChannelId);
    void refetchVoiceOccupancyAfterReconnect([...realtimeState.joinedServerIds]);
  }
  connectedBefore = true;
}
