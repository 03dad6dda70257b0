// Creating, renaming and deleting a server's channels and categories. A new
// item goes to the end of its list; the client then saves the layout it wants.
// Every member hears of each change and reloads the server's structure.
import { leaveCategory } from '../access/categoryLeaving.js';
import { channelPermissions, maySeeChannel } from '../access/channelAccess.js';
import type { Handler, RequestContext } from '../core.js';
import { me } from '../core.js';
import { ApiError, bodyObject, ok } from '../http.js';
import { overridesOf } from '../access/overrideState.js';
import type { Permission } from '../access/permissions.js';
import { categoryInReach, channelInReach, permittedServer } from '../access/routeGuards.js';
import { socialOf } from '../records/socialState.js';
import type { CategoryRecord, ChannelRecord, ServerRecord, State } from '../records/state.js';
import { newId } from '../records/state.js';
import { channelAnswer } from './servers.js';
import { checkNameCharacters, checkTopicCharacters } from '../text/nameRules.js';

const channelNameMaxLength = 100;
const channelTopicMaxLength = 120;

/** The route's server, when the caller holds one of the permissions to change its channels this way. */
export function channelEditableServer(ctx: RequestContext, permissions: Permission[], code: string): ServerRecord {
  return permittedServer(ctx, permissions, code, 'You may not change the channels of this server.');
}

/** Tells every member, the one who acted included, to reload the server's channels. */
export function announceStructureChanged(ctx: RequestContext, serverId: string): void {
  const userIds = [...(ctx.core.state.members.get(serverId)?.keys() ?? [])];
  ctx.core.publish('ChannelLayoutChanged', { serverId }, { userIds });
}

function nameOf(body: Record<string, unknown>): string {
  const name = typeof body.name === 'string' ? body.name.trim() : '';
  if (name === '') throw new ApiError(400, 'channels.name_required', 'A name is required.');
  if ([...name].length > channelNameMaxLength) {
    throw new ApiError(400, 'channels.name_too_long', `A name has at most ${channelNameMaxLength} characters.`);
  }
  return checkNameCharacters(name);
}

function topicOf(body: Record<string, unknown>): string | null {
  const { topic } = body;
  if (topic === undefined || topic === null) return null;
  if (typeof topic !== 'string') throw new ApiError(400, 'channels.topic_invalid', 'A topic is text.');
  const trimmed = topic.trim();
  if ([...trimmed].length > channelTopicMaxLength) {
    throw new ApiError(400, 'channels.topic_too_long', `A topic has at most ${channelTopicMaxLength} characters.`);
  }
  return trimmed === '' ? null : checkTopicCharacters(trimmed);
}

const categoriesOf = (state: State, serverId: string) => [...state.categories.values()].filter((category) => category.serverId === serverId);
const channelsOf = (state: State, serverId: string) => [...state.channels.values()].filter((channel) => channel.serverId === serverId);

/** The position after every entry of a list (top level: categories and loose channels share one sequence). */
function endPosition(state: State, serverId: string, categoryId: string | null): number {
  const positions = channelsOf(state, serverId)
    .filter((channel) => channel.categoryId === categoryId)
    .map((channel) => channel.position);
  if (categoryId === null) positions.push(...categoriesOf(state, serverId).map((category) => category.position));
  return positions.length === 0 ? 0 : Math.max(...positions) + 1;
}

/** The route's channel, when the caller can see it and holds the permission there: nobody runs a channel hidden from them. */
function ownChannel(ctx: RequestContext, server: ServerRecord, needed: Permission): ChannelRecord {
  return channelInReach(ctx, server, [needed]).channel;
}

/** The route's category, when the caller can see it and holds the permission under its rules. */
function ownCategory(ctx: RequestContext, server: ServerRecord, needed: Permission): CategoryRecord {
  return categoryInReach(ctx, server, [needed]).category;
}

const createChannel: Handler = (ctx) => {
  const server = channelEditableServer(ctx, ['CreateChannels'], 'channels.create_forbidden');
  const state = ctx.core.state;
  const body = bodyObject(ctx.body);
  const name = nameOf(body);
  const topic = topicOf(body);
  const type = body.type ?? 'text';
  if (type !== 'text' && type !== 'voice') throw new ApiError(400, 'channels.type_invalid', 'A channel is a text or a voice channel.');
  const categoryId = body.categoryId ?? null;
  if (categoryId !== null) categoryInReach(ctx, server, ['CreateChannels'], typeof categoryId === 'string' ? categoryId : '');
  const channel: ChannelRecord = {
    id: newId(),
    serverId: server.id,
    name,
    type,
    topic,
    categoryId: categoryId as string | null,
    position: endPosition(state, server.id, categoryId as string | null),
  };
  state.channels.set(channel.id, channel);
  announceStructureChanged(ctx, server.id);
  return ok(channelAnswer(channel, channelPermissions(state, server, channel, me(ctx).id)));
};

const updateChannel: Handler = (ctx) => {
  const server = channelEditableServer(ctx, ['EditChannels'], 'channels.edit_forbidden');
  const channel = ownChannel(ctx, server, 'EditChannels');
  const body = bodyObject(ctx.body);
  // Checked in full before anything changes.
  const name = nameOf(body);
  const topic = 'topic' in body ? topicOf(body) : channel.topic;
  channel.name = name;
  channel.topic = topic;
  announceStructureChanged(ctx, server.id);
  return ok(channelAnswer(channel, channelPermissions(ctx.core.state, server, channel, me(ctx).id)));
};

const deleteChannel: Handler = (ctx) => {
  const server = channelEditableServer(ctx, ['DeleteChannels'], 'channels.delete_forbidden');
  const channel = ownChannel(ctx, server, 'DeleteChannels');
  const state = ctx.core.state;
  state.channels.delete(channel.id);
  overridesOf(state).delete(channel.id);
  socialOf(state).voiceRooms.delete(channel.id);
  announceStructureChanged(ctx, server.id);
  return ok();
};

const createCategory: Handler = (ctx) => {
  const server = channelEditableServer(ctx, ['CreateChannels'], 'channels.create_forbidden');
  const state = ctx.core.state;
  const category: CategoryRecord = { id: newId(), serverId: server.id, name: nameOf(bodyObject(ctx.body)), position: endPosition(state, server.id, null) };
  state.categories.set(category.id, category);
  announceStructureChanged(ctx, server.id);
  return ok({ ...category });
};

const updateCategory: Handler = (ctx) => {
  const server = channelEditableServer(ctx, ['EditChannels'], 'channels.edit_forbidden');
  const category = ownCategory(ctx, server, 'EditChannels');
  category.name = nameOf(bodyObject(ctx.body));
  announceStructureChanged(ctx, server.id);
  return ok({ ...category });
};

/**
 * The category goes; its channels stay, moved to the end of the top level in
 * their order, each keeping the category's rules. Only who sees every one of
 * them may do it: the others would change channels they cannot see.
 */
const deleteCategory: Handler = (ctx) => {
  const server = channelEditableServer(ctx, ['DeleteChannels'], 'channels.delete_forbidden');
  const category = ownCategory(ctx, server, 'DeleteChannels');
  const state = ctx.core.state;
  const orphans = channelsOf(state, server.id)
    .filter((channel) => channel.categoryId === category.id)
    .sort((a, b) => a.position - b.position);
  if (orphans.some((channel) => !maySeeChannel(state, channel, me(ctx).id))) {
    throw new ApiError(403, 'channels.forbidden', 'You cannot see every channel of this category.');
  }
  let position = endPosition(state, server.id, null);
  for (const channel of orphans) {
    leaveCategory(state, channel);
    channel.position = position++;
  }
  state.categories.delete(category.id);
  overridesOf(state).delete(category.id);
  announceStructureChanged(ctx, server.id);
  return ok();
};

export const channelStructureHandlers: Record<string, Handler> = {
  'POST /api/servers/{serverId}/channels': createChannel,
  'PATCH /api/servers/{serverId}/channels/{channelId}': updateChannel,
  'DELETE /api/servers/{serverId}/channels/{channelId}': deleteChannel,
  'POST /api/servers/{serverId}/channels/categories': createCategory,
  'PATCH /api/servers/{serverId}/channels/categories/{categoryId}': updateCategory,
  'DELETE /api/servers/{serverId}/channels/categories/{categoryId}': deleteCategory,
};
