import { currentSessionGeneration } from '../../core/session';
import { reconcileGroups } from './hubGroupPasses';
import { startSignalR } from './hubLifecycle';
import { hasSession, isDown, realtimeState } from './hubState';
import { catchUpJoinedChannel, forgetCatchUpPoints } from './missedMessages';

/** After a wish changed: with a session, start the hub when it is down, else apply the wish now. */
async function applyWishes(): Promise<void> {
  if (!hasSession()) return;
  if (isDown(realtimeState.connection)) {
    // The pass after the connect joins the wanted groups.
    void startSignalR().catch(() => undefined);
    return;
  }
  await reconcileGroups();
}

export interface GroupWishOptions {
  /**
   * The session (`currentSessionGeneration`) in which the work asking for the
   * group began. A wish from a session that has ended since is dropped: it
   * must not become the next user's group.
   */
  session?: number;
}

export async function joinServer(serverId: string, options: GroupWishOptions = {}): Promise<void> {
  if (options.session !== undefined && options.session !== currentSessionGeneration()) return;
  realtimeState.desiredServerIds.add(serverId);
  await applyWishes();
}

export async function leaveServer(serverId: string): Promise<void> {
  realtimeState.desiredServerIds.delete(serverId);
  if (isDown(realtimeState.connection)) {
    realtimeState.joinedServerIds.delete(serverId);
    return;
  }
  await reconcileGroups();
}

export async function joinChannel(channelId: string): Promise<void> {
  realtimeState.desiredChannelId = channelId;
  try {
    await applyWishes();
  } finally {
    // Joined by this pass rather than a connect's (which catches up itself): what came before the join is fetched.
    if (realtimeState.joinedChannelId === channelId) void catchUpJoinedChannel(channelId);
  }
}

export async function leaveChannel(channelId: string): Promise<void> {
  if (realtimeState.desiredChannelId === channelId) realtimeState.desiredChannelId = null;
  forgetCatchUpPoints({ channelId, conversationId: null });
  if (realtimeState.joinedChannelId === channelId) await reconcileGroups();
}

export async function joinConversation(conversationId: string): Promise<void> {
  realtimeState.desiredConversationId = conversationId;
  await applyWishes();
}

export async function leaveConversation(conversationId: string): Promise<void> {
  if (realtimeState.desiredConversationId === conversationId) realtimeState.desiredConversationId = null;
  forgetCatchUpPoints({ channelId: null, conversationId });
  if (realtimeState.joinedConversationId === conversationId) await reconcileGroups();
}
