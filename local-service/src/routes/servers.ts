import type { Handler, RequestContext } from '../core.js';
import { me } from '../core.js';
import { ok } from '../http.js';
import { categoryPermissions, channelPermissions } from '../access/channelAccess.js';
import { memberServer } from '../access/routeGuards.js';
import type { CategoryRecord, ChannelRecord, ServerRecord } from '../records/state.js';
import { memberOf, serverPermissions } from '../records/state.js';

export function serverAnswer(ctx: RequestContext, server: ServerRecord) {
  const state = ctx.core.state;
  return {
    id: server.id,
    name: server.name,
    ownerId: server.ownerId,
    iconUrl: server.iconUrl,
    backgroundUrl: server.backgroundUrl,
    createdAt: server.createdAt,
    memberCount: state.members.get(server.id)?.size ?? 0,
    currentUserPermissions: serverPermissions(state, server, me(ctx).id),
  };
}

export function channelAnswer(channel: ChannelRecord, permissions: string[]) {
  return { ...channel, currentUserPermissions: permissions, effectivePermissions: permissions };
}

const byPosition = <T extends { position: number; name: string }>(a: T, b: T) =>
  a.position - b.position || a.name.localeCompare(b.name);

const ids = new Intl.Collator('en', { sensitivity: 'base', numeric: true });

/** The client's sidebar order: by position, equal positions by id (digit runs as numbers). */
const bySidebarPosition = (a: { id: string; position: number }, b: { id: string; position: number }) =>
  a.position - b.position || ids.compare(a.id, b.id);

/**
 * A server's channels in the order the sidebar shows them: the top level
 * (categories and channels without one, sharing one sequence) in order, each
 * category standing for its own channels in their order. A channel whose
 * category is gone comes last.
 */
function inSidebarOrder(channels: readonly ChannelRecord[], categories: readonly CategoryRecord[]): ChannelRecord[] {
  const known = new Set(categories.map((category) => category.id));
  const topLevel = [
    ...categories.map((category) => ({ id: category.id, position: category.position, category: true })),
    ...channels.filter((channel) => channel.categoryId === null).map((channel) => ({ id: channel.id, position: channel.position, category: false })),
  ].sort(bySidebarPosition);
  const listed = topLevel.flatMap((entry) =>
    entry.category
      ? channels.filter((channel) => channel.categoryId === entry.id).sort(bySidebarPosition)
      : channels.filter((channel) => channel.id === entry.id),
  );
  const strays = channels.filter((channel) => channel.categoryId !== null && !known.has(channel.categoryId)).sort(bySidebarPosition);
  return [...listed, ...strays];
}

const listServers: Handler = (ctx) => {
  const userId = me(ctx).id;
  const servers = [...ctx.core.state.servers.values()].filter((server) => memberOf(ctx.core.state, server.id, userId));
  return ok(servers.map((server) => serverAnswer(ctx, server)));
};

const getServer: Handler = (ctx) => ok(serverAnswer(ctx, memberServer(ctx)));

const listChannels: Handler = (ctx) => {
  const server = memberServer(ctx);
  const state = ctx.core.state;
  const userId = me(ctx).id;
  const channels = inSidebarOrder(
    [...state.channels.values()].filter((channel) => channel.serverId === server.id),
    [...state.categories.values()].filter((category) => category.serverId === server.id),
  );
  // A channel the member may not view is not listed at all.
  const visible = channels.map((channel) => ({ channel, permissions: channelPermissions(state, server, channel, userId) }));
  return ok(visible.filter(({ permissions }) => permissions.includes('ViewChannel')).map(({ channel, permissions }) => channelAnswer(channel, permissions)));
};

// Like a channel, a category the member may not view is not listed at all; the others carry what the member holds under their rules.
const listCategories: Handler = (ctx) => {
  const server = memberServer(ctx);
  const state = ctx.core.state;
  const userId = me(ctx).id;
  const categories = [...state.categories.values()].filter((category) => category.serverId === server.id).sort(byPosition);
  const listed = categories.map((category) => ({ category, permissions: categoryPermissions(state, server, category.id, userId) }));
  return ok(listed.filter(({ permissions }) => permissions.includes('ViewChannel')).map(({ category, permissions }) => ({ ...category, currentUserPermissions: permissions })));
};

export const serverHandlers: Record<string, Handler> = {
  'GET /api/servers': listServers,
  'GET /api/servers/{serverId}': getServer,
  'GET /api/servers/{serverId}/channels': listChannels,
  'GET /api/servers/{serverId}/channels/categories': listCategories,
};
