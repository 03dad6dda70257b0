// A server's life: created by its owner, left by its members, deleted by its
// owner. The other members hear of joins, leaves and the deletion on the hub.
import type { Handler, RequestContext } from '../core.js';
import { me, nowIso } from '../core.js';
import { ApiError, bodyObject, ok } from '../http.js';
import { invitesOf } from '../records/inviteState.js';
import { defaultMemberPermissions } from '../access/permissions.js';
import { memberServer } from '../access/routeGuards.js';
import { socialOf } from '../records/socialState.js';
import type { ServerRecord, State } from '../records/state.js';
import { newId } from '../records/state.js';
import { maySeeChannel } from '../access/channelAccess.js';
import { serverAnswer } from './servers.js';
import { checkNameCharacters } from '../text/nameRules.js';

const serverNameMaxLength = 100;

/** Everyone in the server but the one who acted. */
function otherMemberIds(state: State, serverId: string, actorId: string): string[] {
  return [...(state.members.get(serverId)?.keys() ?? [])].filter((userId) => userId !== actorId);
}

/** Tells the other members that the member list changed (someone joined or left). */
export function announceMembersChanged(ctx: RequestContext, serverId: string, actorId: string): void {
  const userIds = otherMemberIds(ctx.core.state, serverId, actorId);
  if (userIds.length > 0) ctx.core.publish('ServerMembersChanged', { serverId }, { userIds });
}

/** A server's name from a body, trimmed; refused when blank, too long or holding characters no name may hold. */
export function serverName(body: unknown): string {
  const { name } = bodyObject(body);
  const trimmed = typeof name === 'string' ? name.trim() : '';
  if (trimmed === '') throw new ApiError(400, 'moderation.server_name_required', 'A server name is required.');
  if ([...trimmed].length > serverNameMaxLength) {
    throw new ApiError(400, 'moderation.server_name_too_long', `A server name has at most ${serverNameMaxLength} characters.`);
  }
  return checkNameCharacters(trimmed);
}

const createServer: Handler = (ctx) => {
  const owner = me(ctx);
  const state = ctx.core.state;
  const createdAt = nowIso(ctx.core);
  const server: ServerRecord = { id: newId(), name: serverName(ctx.body), ownerId: owner.id, iconUrl: null, backgroundUrl: null, createdAt };
  state.servers.set(server.id, server);
  const everyone = newId();
  state.roles.set(everyone, {
    id: everyone,
    serverId: server.id,
    name: '@everyone',
    position: 0,
    colorHex: null,
    isSystemDefault: true,
    displaySeparately: false,
    mentionable: false,
    permissions: [...defaultMemberPermissions],
  });
  state.members.set(
    server.id,
    new Map([
      [
        owner.id,
        {
          serverId: server.id,
          userId: owner.id,
          nickname: null,
          roleIds: [everyone],
          isMuted: false,
          isTextMuted: false,
          timedOutUntil: null,
          mentionsEnabled: true,
          joinedAt: createdAt,
        },
      ],
    ]),
  );
  // A new server opens on one text channel to talk in.
  const general = newId();
  state.channels.set(general, { id: general, serverId: server.id, name: 'general', type: 'text', topic: null, categoryId: null, position: 0 });
  return ok(serverAnswer(ctx, server));
};

const leaveServer: Handler = (ctx) => {
  const server = memberServer(ctx);
  const userId = me(ctx).id;
  if (server.ownerId === userId) {
    throw new ApiError(400, 'moderation.owner_cannot_leave', 'The owner cannot leave the server; delete it instead.');
  }
  ctx.core.state.members.get(server.id)?.delete(userId);
  for (const channelId of leaveVoiceRooms(ctx.core.state, server.id, userId)) {
    const channel = ctx.core.state.channels.get(channelId);
    const others = otherMemberIds(ctx.core.state, server.id, userId).filter((id) => channel && maySeeChannel(ctx.core.state, channel, id));
    if (others.length > 0) ctx.core.publish('VoiceStateChanged', { action: 'left', channelId, userId }, { userIds: others });
  }
  announceMembersChanged(ctx, server.id, userId);
  return ok();
};

const deleteServer: Handler = (ctx) => {
  const server = memberServer(ctx);
  const userId = me(ctx).id;
  if (server.ownerId !== userId) {
    throw new ApiError(403, 'moderation.server_delete_forbidden', 'Only the owner can delete the server.');
  }
  // Read before the members go: everyone else is told the server is gone.
  const others = otherMemberIds(ctx.core.state, server.id, userId);
  dropServer(ctx.core.state, server.id);
  if (others.length > 0) ctx.core.publish('ServerRemoved', { serverId: server.id }, { userIds: others });
  return ok();
};

/** Takes a member who leaves out of the server's voice rooms; gives the rooms they were in. */
function leaveVoiceRooms(state: State, serverId: string, userId: string): string[] {
  const rooms = socialOf(state).voiceRooms;
  const left: string[] = [];
  for (const channel of state.channels.values()) {
    if (channel.serverId !== serverId) continue;
    const room = rooms.get(channel.id);
    if (!room?.includes(userId)) continue;
    rooms.set(channel.id, room.filter((id) => id !== userId));
    left.push(channel.id);
  }
  return left;
}

/** Everything the server owned: structure, members, invites, messages, markers, rooms, commands, notifications. */
function dropServer(state: State, serverId: string): void {
  const social = socialOf(state);
  const channelIds = new Set<string>();
  for (const channel of state.channels.values()) if (channel.serverId === serverId) channelIds.add(channel.id);
  for (const id of channelIds) {
    state.channels.delete(id);
    social.voiceRooms.delete(id);
  }
  for (const [id, category] of state.categories) if (category.serverId === serverId) state.categories.delete(id);
  for (const [id, role] of state.roles) if (role.serverId === serverId) state.roles.delete(id);
  for (const [id, message] of social.messages) if (message.channelId !== null && channelIds.has(message.channelId)) social.messages.delete(id);
  for (const key of social.readMarkers.keys()) if (channelIds.has(key.slice(key.indexOf(':') + 1))) social.readMarkers.delete(key);
  for (const [id, command] of social.commands) if (command.serverId === serverId) social.commands.delete(id);
  for (const [id, notification] of social.notifications) if (notification.serverId === serverId) social.notifications.delete(id);
  const invites = invitesOf(state);
  for (const [code, invite] of invites) if (invite.serverId === serverId) invites.delete(code);
  state.members.delete(serverId);
  state.servers.delete(serverId);
}

export const serverLifecycleHandlers: Record<string, Handler> = {
  'POST /api/servers': createServer,
  'DELETE /api/servers/{serverId}': deleteServer,
  'DELETE /api/servers/{serverId}/membership': leaveServer,
};
