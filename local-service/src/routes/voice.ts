// Voice rooms of channels and conversation calls: joining hands out a media
// token and says who is there, leaving takes the user out, and a ping rings the
// conversation's other members. A user sits in one voice room at a time, and
// everyone concerned hears of each change over the hub.
import type { EventAudience, Handler, RequestContext } from '../core.js';
import { me, nowIso } from '../core.js';
import { ApiError, ok } from '../http.js';
import { maxParticipantsPerRoom } from '../media/limits.js';
import { mediaTokenTtlSeconds, signMediaToken } from '../media/mediaToken.js';
import type { Permission } from '../access/permissions.js';
import { participantEntry } from '../wire/people.js';
import type { ConversationRecord } from '../records/socialState.js';
import { socialOf } from '../records/socialState.js';
import type { ChannelRecord, ServerRecord, State } from '../records/state.js';
import { channelPermissions } from '../access/channelAccess.js';
import { memberOf } from '../records/state.js';
import { voiceChannelAudience } from '../access/voiceVisibility.js';
import { voiceGrants } from './voiceGrants.js';

/** The media server of this service when it runs (the client adds /rtc), else a fake room's address. */
function mediaUrl(ctx: RequestContext): string {
  const host = ctx.core.origin.replace(/^http:\/\//, '');
  return ctx.core.settings.media ? `ws://${host}` : `ws://${host}/rtc`;
}

function mediaToken(ctx: RequestContext, roomId: string, userId: string, name: string): string {
  if (ctx.core.settings.media) {
    const now = Math.floor(ctx.core.clock.nowMs() / 1000);
    const { sources } = voiceGrants(ctx.core.state, roomId, userId);
    return signMediaToken(
      { sub: userId, name, room: roomId, canPublishSources: sources, iat: now, exp: now + mediaTokenTtlSeconds },
      ctx.core.settings.mediaSecret,
    );
  }
  const issuedAt = nowIso(ctx.core);
  return `media.${Buffer.from(JSON.stringify({ room: roomId, identity: userId, name, iat: issuedAt })).toString('base64url')}`;
}

function voiceChannel(ctx: RequestContext, needed: Permission[]): { channel: ChannelRecord; server: ServerRecord; granted: Permission[] } {
  const state = ctx.core.state;
  const userId = me(ctx).id;
  const channel = state.channels.get(ctx.params.channelId ?? '');
  const server = channel && state.servers.get(channel.serverId);
  if (!channel || !server || !memberOf(state, server.id, userId)) {
    throw new ApiError(404, 'voice.channel_not_found', 'The voice channel could not be found.');
  }
  const granted = channelPermissions(state, server, channel, userId);
  if (!granted.includes('ViewChannel')) throw new ApiError(404, 'voice.channel_not_found', 'The voice channel could not be found.');
  if (channel.type !== 'voice') throw new ApiError(400, 'voice.channel_type_invalid', 'This channel is not a voice channel.');
  if (!needed.every((permission) => granted.includes(permission))) {
    throw new ApiError(403, 'voice.user_unavailable', 'You cannot join this voice channel.');
  }
  return { channel, server, granted };
}

function callConversation(ctx: RequestContext): ConversationRecord {
  const conversation = socialOf(ctx.core.state).conversations.get(ctx.params.conversationId ?? '');
  if (!conversation || !conversation.memberIds.includes(me(ctx).id)) {
    throw new ApiError(404, 'voice.conversation_not_found', 'The conversation could not be found.');
  }
  return conversation;
}

function isBlockedBetween(state: State, userIds: string[]): boolean {
  return socialOf(state).blocks.some((block) => userIds.includes(block.blockerId) && userIds.includes(block.blockedId));
}

/** Takes the user out of a room and tells whoever follows it. */
export function removeFromRoom(ctx: Pick<RequestContext, 'core'>, roomId: string, userId: string): void {
  const state = ctx.core.state;
  const rooms = socialOf(state).voiceRooms;
  const list = rooms.get(roomId) ?? [];
  if (!list.includes(userId)) return;
  rooms.set(roomId, list.filter((id) => id !== userId));
  announce(ctx, roomId, userId, 'left');
}

/** Takes a member who is leaving a server (kicked, banned) out of its voice rooms. */
export function removeFromServerRooms(ctx: Pick<RequestContext, 'core'>, serverId: string, userId: string): void {
  const state = ctx.core.state;
  for (const roomId of socialOf(state).voiceRooms.keys()) {
    if (state.channels.get(roomId)?.serverId === serverId) removeFromRoom(ctx, roomId, userId);
  }
}

/** Tells one audience that the user left a channel's room (the room's followers hear it through `announce`). */
export function announceLeft(ctx: Pick<RequestContext, 'core'>, roomId: string, userId: string, audience: EventAudience): void {
  ctx.core.publish('VoiceStateChanged', { action: 'left', channelId: roomId, ...participantEntry(ctx.core.state, userId) }, audience);
}

export function announce(ctx: Pick<RequestContext, 'core'>, roomId: string, userId: string, action: 'joined' | 'left'): void {
  const state = ctx.core.state;
  const entry = participantEntry(state, userId);
  const channel = state.channels.get(roomId);
  if (channel) {
    ctx.core.publish('VoiceStateChanged', { action, channelId: roomId, ...entry }, voiceChannelAudience(roomId));
    return;
  }
  const conversation = socialOf(state).conversations.get(roomId);
  if (conversation) {
    ctx.core.publish('ConversationVoiceStateChanged', { action, conversationId: roomId, ...entry }, { userIds: conversation.memberIds });
  }
}

/** One room per user: joining one leaves any other. Gives who was there before, the user last. */
function enterRoom(ctx: RequestContext, roomId: string) {
  const state = ctx.core.state;
  const userId = me(ctx).id;
  const rooms = socialOf(state).voiceRooms;
  const list = rooms.get(roomId) ?? [];
  // Refused before any token exists, and before the user leaves another room for it.
  if (!list.includes(userId) && list.length >= maxParticipantsPerRoom) {
    throw new ApiError(403, 'voice.room_full', 'This voice room is full.');
  }
  for (const [otherId, other] of rooms) if (otherId !== roomId && other.includes(userId)) removeFromRoom(ctx, otherId, userId);
  if (!list.includes(userId)) {
    rooms.set(roomId, [...list, userId]);
    announce(ctx, roomId, userId, 'joined');
  }
  const user = me(ctx);
  return {
    token: mediaToken(ctx, roomId, userId, user.displayName),
    url: mediaUrl(ctx),
    participants: (rooms.get(roomId) ?? []).map((id) => participantEntry(state, id)),
  };
}

const joinChannel: Handler = (ctx) => {
  const { channel, server, granted } = voiceChannel(ctx, ['Connect']);
  const member = memberOf(ctx.core.state, server.id, me(ctx).id);
  const timedOutUntil = member?.timedOutUntil ? Date.parse(member.timedOutUntil) : NaN;
  if (server.ownerId !== me(ctx).id && Number.isFinite(timedOutUntil) && timedOutUntil > ctx.core.clock.nowMs()) {
    throw new ApiError(403, 'voice.join_blocked_by_timeout', 'You cannot join voice because of a timeout restriction.');
  }
  return ok({
    ...enterRoom(ctx, channel.id),
    canPublishMicrophone: granted.includes('Speak'),
    canShareScreen: granted.includes('Stream'),
  });
};

const leaveChannel: Handler = (ctx) => {
  const { channel } = voiceChannel(ctx, []);
  removeFromRoom(ctx, channel.id, me(ctx).id);
  return ok();
};

// Conversation answers leave both capabilities out, as the service does for calls.
const joinConversation: Handler = (ctx) => {
  const conversation = callConversation(ctx);
  if (conversation.type === 'direct' && isBlockedBetween(ctx.core.state, conversation.memberIds)) {
    throw new ApiError(403, 'voice.conversation_call_blocked', 'A call cannot be started for this conversation.');
  }
  return ok(enterRoom(ctx, conversation.id));
};

const leaveConversation: Handler = (ctx) => {
  const conversation = callConversation(ctx);
  removeFromRoom(ctx, conversation.id, me(ctx).id);
  return ok();
};

const pingConversation: Handler = (ctx) => {
  const conversation = callConversation(ctx);
  const actor = me(ctx);
  const others = conversation.memberIds.filter((id) => id !== actor.id);
  ctx.core.publish(
    'ConversationVoicePingReceived',
    { conversationId: conversation.id, conversationName: conversation.name, actorUserId: actor.id, actorDisplayName: actor.displayName },
    { userIds: others },
  );
  return ok();
};

export const voiceHandlers: Record<string, Handler> = {
  'POST /api/channels/{channelId}/voice/join': joinChannel,
  'POST /api/channels/{channelId}/voice/leave': leaveChannel,
  'POST /api/conversations/{conversationId}/voice/join': joinConversation,
  'POST /api/conversations/{conversationId}/voice/leave': leaveConversation,
  'POST /api/conversations/{conversationId}/voice/ping': pingConversation,
};
