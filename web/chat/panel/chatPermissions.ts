// What the signed-in user may do with the messages of a channel.
import { hasMemberPermission } from '../../core/permissions';
import type { Channel, Server } from '../../core/records';

interface ChatPermissions {
  canManageMessages: boolean;
  canReact: boolean;
  canManageReactions: boolean;
  /** What the service allows here: the composer and the history follow the channel's effective permissions. */
  canSend: boolean;
  canReadHistory: boolean;
}

type ChannelLike = Pick<Channel, 'currentUserPermissions' | 'effectivePermissions'>;

/**
 * Managing messages: the channel's list holds Administrator or ManageMessages;
 * a channel that carries no list grants none (the server's list says nothing
 * of what the channel's rules deny). Reactions, sending and reading the
 * history follow the channel's effective permissions; the owner may always.
 */
export function chatPermissionsOf(server: Server | null | undefined, channel: ChannelLike | null | undefined, userId: string | null | undefined): ChatPermissions {
  const granted = channel?.currentUserPermissions ?? [];
  return {
    canManageMessages: granted.includes('Administrator') || granted.includes('ManageMessages'),
    canReact: hasMemberPermission(server, channel, 'AddReactions', userId ?? undefined),
    canManageReactions: hasMemberPermission(server, channel, 'ManageReactions', userId ?? undefined),
    canSend: hasMemberPermission(server, channel, 'SendMessages', userId ?? undefined),
    canReadHistory: hasMemberPermission(server, channel, 'ReadMessageHistory', userId ?? undefined),
  };
}
