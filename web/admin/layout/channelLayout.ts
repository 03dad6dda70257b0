// The two-level order of a server's channels. Categories and channels without
// a category share one top-level sequence; each category numbers its own
// channels. Positions from the service are only compared (gaps and ties are
// fine); any move renumbers everything densely.
import type { ChannelLayoutBody } from '../../core/api';
import { compareText } from '../../core/format';
import type { Channel, ChannelCategory } from '../../core/records';

export interface LayoutItem {
  kind: 'category' | 'channel';
  id: string;
}

/** An index counts in the list as shown before the move: i inserts before the entry now at i. */
export type LayoutDropTarget = { scope: 'top-level'; index: number } | { scope: 'category'; categoryId: string; index: number };

interface TopLevelEntry extends LayoutItem {
  position: number;
}

export interface ChannelLayout {
  categories: ChannelCategory[];
  channels: Channel[];
}

/** A created item sorts last until it is moved where it was asked for. */
export const newItemPosition = Number.MAX_SAFE_INTEGER;

/** By position; equal positions by id, in the language's collation with numeric digit runs. */
function compareByPosition(a: { id: string; position: number }, b: { id: string; position: number }): number {
  if (a.position !== b.position) return a.position < b.position ? -1 : 1;
  return compareText(a.id, b.id);
}

export function sortByPosition<T extends { id: string; position: number }>(items: readonly T[]): T[] {
  return [...items].sort(compareByPosition);
}

/**
 * The category a channel is shown in: its own when that is listed; null (the
 * top level) when it has none or names one that is not listed (a category
 * hidden from the member while the channel is not, or one the client could
 * not read), so no channel the member may see is ever hidden.
 */
function shownCategoryId(channel: Channel, categoryIds: ReadonlySet<string>): string | null {
  return channel.categoryId !== null && categoryIds.has(channel.categoryId) ? channel.categoryId : null;
}

/** Shown at the top level, though it belongs to a category that is not listed. */
const isAway = (channel: Channel, categoryIds: ReadonlySet<string>) => channel.categoryId !== null && shownCategoryId(channel, categoryIds) === null;

const idsOf = (categories: readonly ChannelCategory[]) => new Set(categories.map((category) => category.id));

/** Every category and every channel outside a listed category, in shown order. */
export function buildTopLevelLayout(categories: readonly ChannelCategory[], channels: readonly Channel[]): TopLevelEntry[] {
  const categoryIds = idsOf(categories);
  const entries: TopLevelEntry[] = [
    ...categories.map((category) => ({ kind: 'category' as const, id: category.id, position: category.position })),
    ...channels
      .filter((channel) => shownCategoryId(channel, categoryIds) === null)
      .map((channel) => ({ kind: 'channel' as const, id: channel.id, position: channel.position })),
  ];
  return entries.sort(compareByPosition);
}

/** The channels of each category, in shown order. */
export function channelsByCategory(categories: readonly ChannelCategory[], channels: readonly Channel[]): Map<string, Channel[]> {
  const lists = new Map<string, Channel[]>(categories.map((category) => [category.id, []]));
  const categoryIds = idsOf(categories);
  for (const channel of channels) {
    const categoryId = shownCategoryId(channel, categoryIds);
    if (categoryId !== null) lists.get(categoryId)!.push(channel);
  }
  for (const list of lists.values()) list.sort(compareByPosition);
  return lists;
}

const clamp = (value: number, max: number) => Math.min(Math.max(value, 0), max);

/**
 * The layout after moving `item` to `target`, every position renumbered, the
 * records in their input order; null when the move is impossible (an item not
 * in the lists, a category dropped into a category, a missing target). A
 * channel of a category that is not listed keeps its category and position:
 * only who sees the category can move it, so moving it is refused too. The
 * inputs are never changed.
 */
export function moveLayoutItem(
  categories: readonly ChannelCategory[],
  channels: readonly Channel[],
  item: LayoutItem,
  target: LayoutDropTarget,
): ChannelLayout | null {
  const categoryIds = idsOf(categories);
  const away = new Set(channels.filter((channel) => isAway(channel, categoryIds)).map((channel) => channel.id));
  if (item.kind === 'channel' && away.has(item.id)) return null;
  const categoryCopies = categories.map((category) => ({ ...category }));
  const channelCopies = channels.map((channel) => ({ ...channel }));
  const topLevel: LayoutItem[] = buildTopLevelLayout(categoryCopies, channelCopies).map(({ kind, id }) => ({ kind, id }));
  const lists = new Map([...channelsByCategory(categoryCopies, channelCopies)].map(([id, list]) => [id, list.map((channel) => channel.id)]));

  // Out of its list, remembering where it was.
  let from: { scope: 'top-level' } | { scope: 'category'; categoryId: string };
  let fromIndex: number;
  if (item.kind === 'category') {
    fromIndex = topLevel.findIndex((entry) => entry.kind === 'category' && entry.id === item.id);
    if (fromIndex < 0) return null;
    from = { scope: 'top-level' };
    topLevel.splice(fromIndex, 1);
  } else {
    const channel = channelCopies.find((candidate) => candidate.id === item.id);
    if (!channel) return null;
    if (channel.categoryId !== null) {
      const list = lists.get(channel.categoryId);
      fromIndex = list ? list.indexOf(channel.id) : -1;
      if (!list || fromIndex < 0) return null;
      from = { scope: 'category', categoryId: channel.categoryId };
      list.splice(fromIndex, 1);
    } else {
      fromIndex = topLevel.findIndex((entry) => entry.kind === 'channel' && entry.id === item.id);
      if (fromIndex < 0) return null;
      from = { scope: 'top-level' };
      topLevel.splice(fromIndex, 1);
    }
  }

  if (target.scope === 'top-level') {
    const correction = from.scope === 'top-level' && fromIndex < target.index ? 1 : 0;
    topLevel.splice(clamp(target.index - correction, topLevel.length), 0, { kind: item.kind, id: item.id });
  } else {
    if (item.kind === 'category') return null;
    const list = lists.get(target.categoryId);
    if (!list) return null;
    const correction = from.scope === 'category' && from.categoryId === target.categoryId && fromIndex < target.index ? 1 : 0;
    list.splice(clamp(target.index - correction, list.length), 0, item.id);
  }

  const categoryById = new Map(categoryCopies.map((category) => [category.id, category]));
  const channelById = new Map(channelCopies.map((channel) => [channel.id, channel]));
  topLevel
    .filter((entry) => entry.kind === 'category' || !away.has(entry.id))
    .forEach((entry, index) => {
      if (entry.kind === 'category') {
        categoryById.get(entry.id)!.position = index;
      } else {
        const channel = channelById.get(entry.id)!;
        channel.position = index;
        channel.categoryId = null;
      }
    });
  for (const [categoryId, list] of lists) {
    list.forEach((id, index) => {
      const channel = channelById.get(id)!;
      channel.categoryId = categoryId;
      channel.position = index;
    });
  }
  return { categories: categoryCopies, channels: channelCopies };
}

/** The whole layout as the service takes it: every category and channel, in the order given. */
export function channelLayoutBody({ categories, channels }: ChannelLayout): ChannelLayoutBody {
  return {
    categories: categories.map(({ id, position }) => ({ id, position })),
    channels: channels.map(({ id, categoryId, position }) => ({ id, categoryId, position })),
  };
}

/** Names of the slot or row a drag points at, one per drop place in the tree. */
export const layoutKeys = {
  topSlot: (index: number) => `top:${index}`,
  topRow: (index: number) => `row:top:${index}`,
  categorySlot: (categoryId: string, index: number) => `cat:${categoryId}:${index}`,
  categoryRow: (categoryId: string, index: number) => `row:cat:${categoryId}:${index}`,
  categoryAppend: (categoryId: string) => `cat:${categoryId}:append`,
};
