import type { Handler, RequestContext } from '../core.js';
import { me } from '../core.js';
import { ok } from '../http.js';
import { channelPermissions } from '../channelAccess.js';
import { memberServer } from '../socialAnswers.js';
import type { ChannelRecord, ServerRecord } from '../state.js';
import { memberOf, serverPermissions } from '../state.js';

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
  const channels = [...state.channels.values()].filter((channel) => channel.serverId === server.id).sort(byPosition);
  // A channel the member may not view is not listed at all.
  const visible = channels.map((channel) => ({ channel, permissions: channelPermissions(state, server, channel, userId) }));
  return ok(visible.filter(({ permissions }) => permissions.includes('ViewChannel')).map(({ channel, permissions }) => channelAnswer(channel, permissions)));
};

const listCategories: Handler = (ctx) => {
  const server = memberServer(ctx);
  return ok([...ctx.core.state.categories.values()].filter((category) => category.serverId === server.id).sort(byPosition));
};

export const serverHandlers: Record<string, Handler> = {
  'GET /api/servers': listServers,
  'GET /api/servers/{serverId}': getServer,
  'GET /api/servers/{serverId}/channels': listChannels,
  'GET /api/servers/{serverId}/channels/categories': listCategories,
};
