// Which items the member menu offers the viewer for a person. The message
// form may lack the person's member record (an author who left) or a server
// (a channel outside one); the members-panel form always has both.
import { compareText } from '../../core/format/formatters';
import {
  canBanMember,
  canEditMemberRoles,
  canKickMember,
  canMuteMember,
  canTimeoutMember,
  getAssignableRoles,
  hasServerPermission,
} from '../../core/permissions';
import type { Role, Server, ServerMember } from '../../core/records';

export interface MemberMenuInput {
  viewerId: string | null;
  targetId: string;
  server: Server | null;
  viewerRecord: ServerMember | null;
  target: ServerMember | null;
  roles: readonly Role[];
  servers: readonly Server[];
  membersByServer: Readonly<Record<string, readonly ServerMember[] | undefined>>;
  /** The members-panel form: never invites bots. */
  form: 'message' | 'panel';
}

export interface MemberMenuItems {
  assignableRoles: Role[];
  inviteServers: Server[];
  canMessage: boolean;
  canBlock: boolean;
  canVolume: boolean;
  canTimeout: boolean;
  canMute: boolean;
  canBan: boolean;
  canKick: boolean;
}

/** Servers the viewer may invite to whose loaded member lists lack the person, by name. */
function inviteServersFor(input: Pick<MemberMenuInput, 'viewerId' | 'targetId' | 'servers' | 'membersByServer'>): Server[] {
  return input.servers
    .filter((server) => {
      const listed = input.membersByServer[server.id];
      return hasServerPermission(server, 'CreateInvites', input.viewerId) && !!listed && !listed.some((member) => member.userId === input.targetId);
    })
    .sort((a, b) => compareText(a.name, b.name));
}

export function memberMenuItems(input: MemberMenuInput): MemberMenuItems {
  const { viewerId, targetId, server, viewerRecord, target, roles } = input;
  const self = viewerId !== null && targetId === viewerId;
  const bot = target?.isBot ?? false;
  const withTarget = (rule: (t: ServerMember) => boolean) => !!server && !!target && rule(target);
  const assignable = server && target && canEditMemberRoles(server, viewerId, viewerRecord, target, roles) ? getAssignableRoles(server, viewerId, viewerRecord, roles) : [];
  const mayInvite = !(input.form === 'panel' && (self || bot));
  return {
    assignableRoles: assignable,
    inviteServers: mayInvite ? inviteServersFor(input) : [],
    canMessage: !self && !bot,
    canBlock: !self && !bot,
    canVolume: !!server && !self,
    canTimeout: withTarget((t) => canTimeoutMember(server, viewerId, viewerRecord, t, roles)),
    canMute: withTarget((t) => canMuteMember(server, viewerId, viewerRecord, t, roles)),
    canBan: withTarget((t) => canBanMember(server, viewerId, viewerRecord, t, roles)),
    canKick: withTarget((t) => canKickMember(server, viewerId, viewerRecord, t, roles)),
  };
}

export function hasAnyItem(items: MemberMenuItems): boolean {
  return (
    items.assignableRoles.length > 0 ||
    items.inviteServers.length > 0 ||
    items.canMessage ||
    items.canBlock ||
    items.canVolume ||
    items.canTimeout ||
    items.canMute ||
    items.canBan ||
    items.canKick
  );
}
