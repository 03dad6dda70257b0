// The guards of the routes: the route's server, channel, category or
// conversation when the caller may reach it, or the refusal they get.
import { categoryPermissions, channelPermissions } from './channelAccess.js';
import type { RequestContext } from '../core.js';
import { me } from '../core.js';
import { ApiError } from '../http.js';
import type { Permission } from './permissions.js';
import type { ConversationRecord } from '../records/socialState.js';
import { socialOf } from '../records/socialState.js';
import type { CategoryRecord, ChannelRecord, ServerRecord } from '../records/state.js';
import { memberOf, serverPermissions } from '../records/state.js';

function serverNotFound(): ApiError {
  return new ApiError(404, 'moderation.server_not_found', 'The server could not be found.');
}

/** The route's server, when the caller belongs to it; outsiders learn nothing, not even that it exists. */
export function memberServer(ctx: RequestContext): ServerRecord {
  const server = ctx.core.state.servers.get(ctx.params.serverId ?? '');
  if (!server || !memberOf(ctx.core.state, server.id, me(ctx).id)) throw serverNotFound();
  return server;
}

/** The route's server, when the caller belongs to it and holds one of the permissions; 403 with the code otherwise. */
export function permittedServer(ctx: RequestContext, permissions: readonly Permission[], code: string, message: string): ServerRecord {
  const server = memberServer(ctx);
  const granted = serverPermissions(ctx.core.state, server, me(ctx).id);
  if (!permissions.some((permission) => granted.includes(permission))) throw new ApiError(403, code, message);
  return server;
}

function channelNotFound(): ApiError {
  return new ApiError(404, 'channels.channel_not_found', 'The channel could not be found.');
}

/**
 * The one gate of every route on a channel or a category: the route's item in
 * this server and what the caller may do under its rules; 404 when it is not
 * the server's, 403 when it is hidden from the caller or they lack what the
 * route needs.
 */
function inReach<T extends { id: string; serverId: string }>(
  found: T | undefined,
  server: ServerRecord,
  held: (item: T) => Permission[],
  needed: readonly Permission[],
  what: 'channel' | 'category',
): { item: T; held: Permission[] } {
  if (!found || found.serverId !== server.id) throw new ApiError(404, `channels.${what}_not_found`, `The ${what} could not be found.`);
  const granted = held(found);
  if (!needed.every((permission) => granted.includes(permission))) {
    const visible = granted.includes('ViewChannel');
    throw new ApiError(403, 'channels.forbidden', visible ? (what === 'channel' ? 'You cannot read this channel.' : 'You cannot do that in this category.') : `You cannot see this ${what}.`);
  }
  return { item: found, held: granted };
}

/** The route's channel in this server and what the caller may do there (the gate above). */
export function channelInReach(
  ctx: RequestContext,
  server: ServerRecord,
  needed: readonly Permission[] = ['ViewChannel'],
): { channel: ChannelRecord; held: Permission[] } {
  const state = ctx.core.state;
  const { item, held } = inReach(state.channels.get(ctx.params.channelId ?? ''), server, (channel) => channelPermissions(state, server, channel, me(ctx).id), ['ViewChannel', ...needed], 'channel');
  return { channel: item, held };
}

/** The category of this server named by `categoryId` (the route's, by default) and what the caller may do under its rules (the gate above). */
export function categoryInReach(
  ctx: RequestContext,
  server: ServerRecord,
  needed: readonly Permission[] = ['ViewChannel'],
  categoryId: string = ctx.params.categoryId ?? '',
): { category: CategoryRecord; held: Permission[] } {
  const state = ctx.core.state;
  const { item, held } = inReach(state.categories.get(categoryId), server, (category) => categoryPermissions(state, server, category.id, me(ctx).id), ['ViewChannel', ...needed], 'category');
  return { category: item, held };
}

function channelNeeding(ctx: RequestContext, needed: readonly Permission[]): ChannelRecord {
  const state = ctx.core.state;
  const named = state.channels.get(ctx.params.channelId ?? '');
  const server = named && state.servers.get(named.serverId);
  if (!server || !memberOf(state, server.id, me(ctx).id)) throw channelNotFound();
  const { channel } = channelInReach(ctx, server, needed);
  if (channel.type !== 'text') throw new ApiError(400, 'channels.not_text', 'Only text channels have messages.');
  return channel;
}

/** The route's text channel, when the caller may see it (writing needs no history). */
function visibleChannel(ctx: RequestContext): ChannelRecord {
  return channelNeeding(ctx, ['ViewChannel']);
}

/** The route's text channel, when the caller may read its history. */
export function readableChannel(ctx: RequestContext): ChannelRecord {
  return channelNeeding(ctx, ['ViewChannel', 'ReadMessageHistory']);
}

/**
 * The route's text channel, when the caller may write in it now: Send
 * Messages held there, not muted in text and not timed out. Sending, a slash
 * command and asking for an upload session all pass here.
 */
export function writableChannel(ctx: RequestContext): ChannelRecord {
  const channel = visibleChannel(ctx);
  const state = ctx.core.state;
  const server = state.servers.get(channel.serverId)!;
  if (!channelPermissions(state, server, channel, me(ctx).id).includes('SendMessages')) {
    throw new ApiError(403, 'messages.operation_forbidden', 'You cannot write in this channel.');
  }
  const member = memberOf(state, channel.serverId, me(ctx).id)!;
  if (member.isTextMuted) throw new ApiError(403, 'messages.send_blocked', 'You are muted in this server.');
  if (member.timedOutUntil && Date.parse(member.timedOutUntil) > ctx.core.clock.nowMs()) {
    throw new ApiError(403, 'messages.send_blocked', 'You are timed out in this server.');
  }
  return channel;
}

/** The route's conversation, when the caller is one of its members. */
export function memberConversation(ctx: RequestContext): ConversationRecord {
  const conversation = socialOf(ctx.core.state).conversations.get(ctx.params.conversationId ?? '');
  if (!conversation || !conversation.memberIds.includes(me(ctx).id)) {
    throw new ApiError(404, 'conversations.conversation_not_found', 'The conversation could not be found.');
  }
  return conversation;
}
