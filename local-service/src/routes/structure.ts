// A server's structure beyond its channels: members, the paged member
// directory, roles, read states, slash commands and who sits in voice.
import type { Handler } from '../core.js';
import { me } from '../core.js';
import { ApiError, ok } from '../http.js';
import { limitQuery } from './paging.js';
import { memberAnswer, participantEntry } from '../wire/people.js';
import { memberServer } from '../access/routeGuards.js';
import { readStateSnapshot } from '../wire/messages.js';
import { socialOf } from '../records/socialState.js';
import { memberNickname, type MemberRecord, type State } from '../records/state.js';
import { maySeeChannel } from '../access/channelAccess.js';

const defaultDirectoryLimit = 120;
const maxDirectoryLimit = 200;

function membersOf(state: State, serverId: string): MemberRecord[] {
  return [...(state.members.get(serverId)?.values() ?? [])];
}

/** Directory order: by shown name, then by id, so pages never overlap or skip. */
function directoryOrder(state: State, members: MemberRecord[]): MemberRecord[] {
  const name = (member: MemberRecord) => String(memberNickname(member) ?? state.users.get(member.userId)?.displayName ?? '').toLowerCase();
  return members.sort((a, b) => name(a).localeCompare(name(b)) || a.userId.localeCompare(b.userId));
}

// The cursor is the offset of the next page, opaque to the client.
const encodeCursor = (offset: number) => Buffer.from(`offset:${offset}`).toString('base64url');

function decodeCursor(cursor: string): number {
  const match = /^offset:(\d+)$/.exec(Buffer.from(cursor, 'base64url').toString('utf8'));
  if (!match) throw new ApiError(400, 'moderation.member_list_cursor_invalid', 'The member list pagination cursor is invalid.');
  return Number(match[1]);
}

const listMembers: Handler = (ctx) => {
  const server = memberServer(ctx);
  const state = ctx.core.state;
  return ok(membersOf(state, server.id).map((member) => memberAnswer(state, member)));
};

const memberDirectory: Handler = (ctx) => {
  const server = memberServer(ctx);
  const state = ctx.core.state;
  const limit = limitQuery(ctx.query, defaultDirectoryLimit, maxDirectoryLimit);
  const cursor = ctx.query.get('cursor');
  const offset = cursor ? decodeCursor(cursor) : 0;
  const ordered = directoryOrder(state, membersOf(state, server.id));
  const end = offset + limit;
  return ok({
    members: ordered.slice(offset, end).map((member) => memberAnswer(state, member)),
    nextCursor: end < ordered.length ? encodeCursor(end) : null,
  });
};

const listRoles: Handler = (ctx) => {
  const server = memberServer(ctx);
  const roles = [...ctx.core.state.roles.values()].filter((role) => role.serverId === server.id);
  // Highest rank first, as the settings show them.
  roles.sort((a, b) => b.position - a.position || a.name.localeCompare(b.name));
  return ok(roles.map(({ serverId: _serverId, ...role }) => ({ ...role, permissions: [...role.permissions] })));
};

const readStates: Handler = (ctx) => {
  const server = memberServer(ctx);
  const state = ctx.core.state;
  const userId = me(ctx).id;
  // A channel hidden from the caller is left out, as the channel list leaves it out.
  const textChannels = [...state.channels.values()].filter((channel) => channel.serverId === server.id && channel.type === 'text' && maySeeChannel(state, channel, userId));
  return ok(textChannels.map((channel) => readStateSnapshot(state, userId, channel.id)));
};

const listCommands: Handler = (ctx) => {
  const server = memberServer(ctx);
  const commands = [...socialOf(ctx.core.state).commands.values()].filter((command) => command.serverId === server.id);
  return ok(commands.map(({ serverId: _serverId, ...command }) => ({ ...command, options: command.options.map((option) => ({ ...option })) })));
};

const voiceState: Handler = (ctx) => {
  const server = memberServer(ctx);
  const state = ctx.core.state;
  const rooms = socialOf(state).voiceRooms;
  const userId = me(ctx).id;
  const voiceChannels = [...state.channels.values()].filter(
    (channel) => channel.serverId === server.id && channel.type === 'voice' && maySeeChannel(state, channel, userId),
  );
  return ok(
    voiceChannels
      .map((channel) => ({ channelId: channel.id, participants: (rooms.get(channel.id) ?? []).map((userId) => participantEntry(state, userId)) }))
      .filter((entry) => entry.participants.length > 0),
  );
};

export const structureHandlers: Record<string, Handler> = {
  'GET /api/servers/{serverId}/members': listMembers,
  'GET /api/servers/{serverId}/members/directory': memberDirectory,
  'GET /api/servers/{serverId}/roles': listRoles,
  'GET /api/servers/{serverId}/read-states': readStates,
  'GET /api/servers/{serverId}/commands': listCommands,
  'GET /api/servers/{serverId}/voice-state': voiceState,
};
