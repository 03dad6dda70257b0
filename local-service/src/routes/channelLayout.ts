// The order of a server's categories and channels, replaced as a whole by
// whoever may arrange it. Every member then hears that the layout changed and
// reloads it, the one who saved included. An arranger knows only the channels
// and categories they can see: those are the ones the layout lists. A channel
// moved out of a category keeps the rules it had from it. Their order is
// merged into the whole one, the hidden entries keeping their places among the
// others, and every list is numbered again from 0, so no two entries tie.
import { channelPermissions, maySeeCategory } from '../access/channelAccess.js';
import type { Handler } from '../core.js';
import { me } from '../core.js';
import { ApiError, bodyObject, isObject, ok } from '../http.js';
import { categoryInReach, permittedServer } from '../access/routeGuards.js';
import { keepCategoryRules } from '../access/categoryLeaving.js';

interface CategoryPlace {
  id: string;
  position: number;
}

interface ChannelPlace extends CategoryPlace {
  categoryId: string | null;
}

function invalidLayout(message: string): ApiError {
  return new ApiError(400, 'channels.layout_invalid', message);
}

function placeOf(entry: unknown, what: string): CategoryPlace {
  if (!isObject(entry) || typeof entry.id !== 'string') throw invalidLayout(`Every ${what} needs an id.`);
  const { position } = entry;
  if (typeof position !== 'number' || !Number.isSafeInteger(position) || position < 0) {
    throw invalidLayout(`Every ${what} needs a position that is a whole number of at least 0.`);
  }
  return { id: entry.id, position };
}

function listOf(body: Record<string, unknown>, key: 'categories' | 'channels'): unknown[] {
  const list = body[key];
  if (!Array.isArray(list)) throw invalidLayout(`The layout needs a list of ${key}.`);
  return list;
}

/** The ids listed must be exactly the ones the arranger knows, each once. */
function checkComplete(listed: readonly string[], own: ReadonlySet<string>, what: string): void {
  const seen = new Set<string>();
  for (const id of listed) {
    if (!own.has(id)) throw invalidLayout(`The ${what} ${id} is not one of this server's.`);
    if (seen.has(id)) throw invalidLayout(`The ${what} ${id} is listed twice.`);
    seen.add(id);
  }
  if (seen.size !== own.size) throw invalidLayout(`The layout must list every ${what} of the server you can see.`);
}

const placeIds = new Intl.Collator('en', { sensitivity: 'base', numeric: true });

/** A list's order: by position, ties by id, as the sidebar reads it (the arranger's positions too). */
function sortedByPlace<T extends CategoryPlace>(entries: T[]): T[] {
  return entries.sort((a, b) => a.position - b.position || placeIds.compare(a.id, b.id));
}

/**
 * The whole list after the arranger's order: each place the arranger could see
 * takes the next of their entries, hidden channels stay in their places, and
 * entries new to the list go at its end.
 */
function mergeInto<T extends CategoryPlace>(current: readonly T[], wanted: readonly T[], visible: ReadonlySet<string>): T[] {
  const queue = [...wanted];
  const merged: T[] = [];
  for (const entry of current) {
    if (!visible.has(entry.id)) merged.push(entry);
    else if (queue.length > 0) merged.push(queue.shift()!);
  }
  return [...merged, ...queue];
}

const replaceLayout: Handler = (ctx) => {
  const server = permittedServer(ctx, ['ManageChannelOrder'], 'channels.layout_forbidden', 'You may not arrange the channels of this server.');
  const state = ctx.core.state;
  const body = bodyObject(ctx.body);
  const categories = listOf(body, 'categories').map((entry) => placeOf(entry, 'category'));
  const channels: ChannelPlace[] = listOf(body, 'channels').map((entry) => {
    const place = placeOf(entry, 'channel');
    const categoryId = isObject(entry) ? entry.categoryId : undefined;
    if (categoryId !== null && typeof categoryId !== 'string') throw invalidLayout('Every channel needs a category id or null.');
    return { ...place, categoryId };
  });

  const ownCategories = new Set([...state.categories.values()].filter((category) => category.serverId === server.id).map((category) => category.id));
  const userId = me(ctx).id;
  const visibleChannels = [...state.channels.values()].filter(
    (channel) => channel.serverId === server.id && channelPermissions(state, server, channel, userId).includes('ViewChannel'),
  );
  const ownChannels = new Set(visibleChannels.map((channel) => channel.id));
  const seenCategories = new Set([...ownCategories].filter((id) => maySeeCategory(state, state.categories.get(id)!, userId)));
  checkComplete(categories.map((category) => category.id), seenCategories, 'category');
  checkComplete(channels.map((channel) => channel.id), ownChannels, 'channel');
  for (const channel of channels) {
    if (channel.categoryId !== null && !ownCategories.has(channel.categoryId)) {
      throw invalidLayout(`The category ${channel.categoryId} of channel ${channel.id} is not one of this server's.`);
    }
  }

  // A channel changes category only by someone who sees both; it keeps the rules it had from the old one.
  const moved = channels.filter((place) => state.channels.get(place.id)!.categoryId !== place.categoryId);
  for (const place of moved) {
    for (const categoryId of [state.channels.get(place.id)!.categoryId, place.categoryId]) if (categoryId !== null) categoryInReach(ctx, server, [], categoryId);
  }

  // Checked in full before anything changes: a refused layout leaves the old one whole.
  for (const place of moved) keepCategoryRules(state, state.channels.get(place.id)!);
  const serverCategories = [...ownCategories].map((id) => state.categories.get(id)!);
  const serverChannels = [...state.channels.values()].filter((channel) => channel.serverId === server.id);
  const wantedTop = sortedByPlace([...categories.map((place) => ({ ...place, kind: 'category' as const })), ...channels.filter((place) => place.categoryId === null).map((place) => ({ ...place, kind: 'channel' as const }))]);
  const currentTop = sortedByPlace([
    ...serverCategories.map((category) => ({ id: category.id, position: category.position, kind: 'category' as const })),
    ...serverChannels.filter((channel) => channel.categoryId === null).map((channel) => ({ id: channel.id, position: channel.position, kind: 'channel' as const })),
  ]);
  mergeInto(currentTop, wantedTop, new Set([...seenCategories, ...ownChannels])).forEach((entry, index) => {
    if (entry.kind === 'category') state.categories.get(entry.id)!.position = index;
    else Object.assign(state.channels.get(entry.id)!, { position: index, categoryId: null });
  });
  for (const categoryId of ownCategories) {
    const wanted = sortedByPlace(channels.filter((place) => place.categoryId === categoryId));
    const current = sortedByPlace(serverChannels.filter((channel) => channel.categoryId === categoryId));
    mergeInto(current, wanted, ownChannels).forEach((entry, index) => {
      Object.assign(state.channels.get(entry.id)!, { position: index, categoryId });
    });
  }
  const userIds = [...(state.members.get(server.id)?.keys() ?? [])];
  ctx.core.publish('ChannelLayoutChanged', { serverId: server.id }, { userIds });
  return ok();
};

export const channelLayoutHandlers: Record<string, Handler> = {
  'PUT /api/servers/{serverId}/channels/layout': replaceLayout,
};
