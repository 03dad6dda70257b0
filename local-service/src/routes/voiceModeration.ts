// What moderators do to people in voice: move them to another voice channel of
// the server, disconnect them (a move to no channel), and mute them server-wide.
// The same rank rule as every moderation action: the owner acts on anyone but
// themself; others need the permission and a top role strictly above the
// target's, and never act on the owner. Moving oneself needs only the permission.
import type { Handler, RequestContext } from '../core.js';
import { me } from '../core.js';
import { ApiError, bodyObject, ok } from '../http.js';
import type { Permission } from '../access/permissions.js';
import { memberServer } from '../access/routeGuards.js';
import { socialOf } from '../records/socialState.js';
import type { MemberRecord, ServerRecord, State } from '../records/state.js';
import { memberOf, serverPermissions } from '../records/state.js';
import { maySeeChannel } from '../access/channelAccess.js';
import { logAction } from './moderationLog.js';
import { announce, removeFromRoom } from './voice.js';
import { maySitInVoice } from './voiceAccess.js';

export function topRolePosition(state: State, member: MemberRecord): number {
  let top = 0;
  for (const roleId of member.roleIds) {
    const role = state.roles.get(roleId);
    if (role && !role.isSystemDefault) top = Math.max(top, role.position);
  }
  return top;
}

function mayActOn(state: State, server: ServerRecord, actorId: string, target: MemberRecord, permission: Permission): boolean {
  if (target.userId === actorId) return permission === 'MoveMembers' && serverPermissions(state, server, actorId).includes(permission);
  if (server.ownerId === actorId) return true;
  if (target.userId === server.ownerId) return false;
  if (!serverPermissions(state, server, actorId).includes(permission)) return false;
  const actor = memberOf(state, server.id, actorId);
  return !!actor && topRolePosition(state, target) < topRolePosition(state, actor);
}

export function targetMember(ctx: RequestContext, permission: Permission): { server: ServerRecord; target: MemberRecord } {
  const server = memberServer(ctx);
  const state = ctx.core.state;
  const target = memberOf(state, server.id, ctx.params.userId ?? '');
  if (!target) throw new ApiError(404, 'moderation.member_not_found', 'The member could not be found.');
  if (!mayActOn(state, server, me(ctx).id, target, permission)) {
    throw new ApiError(403, 'moderation.forbidden', 'You may not do that to this member.');
  }
  return { server, target };
}

/** The voice channel of this server the user sits in, if any. */
function currentVoiceChannel(state: State, serverId: string, userId: string): string | null {
  for (const [roomId, userIds] of socialOf(state).voiceRooms) {
    if (!userIds.includes(userId)) continue;
    const channel = state.channels.get(roomId);
    if (channel?.serverId === serverId) return roomId;
  }
  return null;
}

// {channelId: id} moves, {channelId: null} disconnects.
const moveMember: Handler = (ctx) => {
  const { server, target } = targetMember(ctx, 'MoveMembers');
  const state = ctx.core.state;
  const body = bodyObject(ctx.body);
  const wanted = body.channelId;
  if (wanted !== null && typeof wanted !== 'string') {
    throw new ApiError(400, 'moderation.move_target_channel_invalid', 'Members can only be moved to a voice channel.');
  }
  const from = currentVoiceChannel(state, server.id, target.userId);
  if (!from) throw new ApiError(409, 'moderation.move_target_member_not_in_voice', 'This member is not in a voice channel.');
  if (wanted === null) {
    removeFromRoom(ctx, from, target.userId);
    return ok();
  }
  const channel = state.channels.get(wanted);
  if (!channel || channel.serverId !== server.id || !maySeeChannel(state, channel, me(ctx).id)) {
    throw new ApiError(404, 'moderation.move_target_channel_not_found', 'The target voice channel could not be found.');
  }
  if (channel.type !== 'voice') throw new ApiError(400, 'moderation.move_target_channel_invalid', 'Members can only be moved to a voice channel.');
  if (channel.id === from) return ok();
  if (!maySitInVoice(state, channel, target.userId)) {
    throw new ApiError(403, 'moderation.forbidden', 'This member may not see or join that voice channel.');
  }
  removeFromRoom(ctx, from, target.userId);
  const rooms = socialOf(state).voiceRooms;
  rooms.set(channel.id, [...(rooms.get(channel.id) ?? []), target.userId]);
  announce(ctx, channel.id, target.userId, 'joined');
  // The moved user's client follows by joining the new room itself.
  ctx.core.publish('VoiceChannelMoveRequested', { fromChannelId: from, toChannelId: channel.id }, { userIds: [target.userId] });
  return ok();
};

const muteMember: Handler = (ctx) => {
  const { server, target } = targetMember(ctx, 'MuteMembers');
  const isMuted = bodyObject(ctx.body).isMuted;
  if (typeof isMuted !== 'boolean') throw new ApiError(400, 'moderation.mute_state_invalid', 'Say whether the member is muted.');
  if (target.isMuted === isMuted) return ok();
  target.isMuted = isMuted;
  if (isMuted) logAction(ctx, server, 'mute', target.userId, null);
  ctx.core.publish('ServerMuteStateChanged', { serverId: server.id, isMuted }, { userIds: [target.userId] });
  ctx.core.publish('ServerMembersChanged', { serverId: server.id }, { serverId: server.id });
  return ok();
};

export const voiceModerationHandlers: Record<string, Handler> = {
  'PUT /api/servers/{serverId}/members/{userId}/voice-channel': moveMember,
  'PUT /api/servers/{serverId}/members/{userId}/mute': muteMember,
};
