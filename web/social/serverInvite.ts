// A server invite sent as a message into the direct conversation with someone.
import { serverApi } from '../core/api';
import type { Invite } from '../core/records';

interface ServerInviteRequest {
  serverId: string;
  targetUserId: string;
}

interface SentServerInvite {
  invite: Invite;
  /** The direct conversation that now holds the invite message. */
  conversationId: string;
}

export async function sendServerInviteToUser({ serverId, targetUserId }: ServerInviteRequest): Promise<SentServerInvite> {
  const answer = await serverApi.sendDirectInvite(serverId, { targetUserId });
  return { invite: answer.invite, conversationId: answer.conversationId };
}
