import { describe, expect, it } from 'vitest';
import type { Channel, ChannelCategory } from '../../core/records';
import { makeChannel } from '../../core/test/storeFactories';
import { buildTopLevelLayout, channelLayoutBody, channelsByCategory, moveLayoutItem, sortByPosition, type LayoutDropTarget, type LayoutItem } from './channelLayout';

const category = (id: string, position: number): ChannelCategory => Object.freeze({ id, serverId: 's', name: id, position });
const channel = (id: string, categoryId: string | null, position: number, type: Channel['type'] = 'text'): Channel =>
  Object.freeze(makeChannel({ id, serverId: 's', name: id, categoryId, position, type }));

// Top level: welcome, Chat (general, random), rules, Voice (lobby, stage).
const categories = Object.freeze([category('chat', 1), category('voice', 3)]);
const channels = Object.freeze([
  channel('welcome', null, 0),
  channel('general', 'chat', 0),
  channel('random', 'chat', 1),
  channel('rules', null, 2),
  channel('lobby', 'voice', 0, 'voice'),
  channel('stage', 'voice', 1, 'voice'),
]);

/** The tree as text: top-level entries, a category with its channels in brackets. */
function shape(result: { categories: ChannelCategory[]; channels: Channel[] } | null): string | null {
  if (!result) return null;
  const sortedChannels = sortByPosition(result.channels);
  return buildTopLevelLayout(result.categories, result.channels)
    .map((entry) =>
      entry.kind === 'category'
        ? `${entry.id}[${sortedChannels.filter((candidate) => candidate.categoryId === entry.id).map((candidate) => candidate.id).join(' ')}]`
        : entry.id,
    )
    .join(' ');
}

const top = (index: number): LayoutDropTarget => ({ scope: 'top-level', index });
const into = (categoryId: string, index: number): LayoutDropTarget => ({ scope: 'category', categoryId, index });
const ch = (id: string): LayoutItem => ({ kind: 'channel', id });
const cat = (id: string): LayoutItem => ({ kind: 'category', id });

describe('moveLayoutItem', () => {
  it.each<[string, LayoutItem, LayoutDropTarget, string | null]>([
    ['the last top-level entry onto the slot after it stays', cat('voice'), top(4), 'welcome chat[general random] rules voice[lobby stage]'],
    ['the first top-level entry onto the last slot goes last', ch('welcome'), top(4), 'chat[general random] rules voice[lobby stage] welcome'],
    ['a category onto the first slot goes first', cat('voice'), top(0), 'voice[lobby stage] welcome chat[general random] rules'],
    ['a top-level channel onto a row further down lands above it', ch('welcome'), top(2), 'chat[general random] welcome rules voice[lobby stage]'],
    ['a channel onto the slot just below itself stays', ch('general'), into('chat', 1), 'welcome chat[general random] rules voice[lobby stage]'],
    ['a channel onto the row just below itself stays', ch('lobby'), into('voice', 1), 'welcome chat[general random] rules voice[lobby stage]'],
    ['a channel onto the end of its own category goes last', ch('general'), into('chat', 2), 'welcome chat[random general] rules voice[lobby stage]'],
    ['a top-level channel onto a category header becomes its last channel', ch('welcome'), into('chat', 2), 'chat[general random welcome] rules voice[lobby stage]'],
    ['a categorised channel onto a top-level slot leaves its category', ch('random'), top(0), 'random welcome chat[general] rules voice[lobby stage]'],
    ['a channel between categories', ch('stage'), into('chat', 0), 'welcome chat[stage general random] rules voice[lobby]'],
    ['an index past the end is clamped', ch('welcome'), into('voice', 99), 'chat[general random] rules voice[lobby stage welcome]'],
    ['a negative index is clamped', ch('rules'), top(-3), 'rules welcome chat[general random] voice[lobby stage]'],
    ['a category into a category is refused', cat('chat'), into('voice', 0), null],
    ['a missing target category is refused', ch('welcome'), into('gone', 0), null],
    ['an unknown channel is refused', ch('nobody'), top(0), null],
    ['an unknown category is refused', cat('nobody'), top(0), null],
  ])('%s', (_case, item, target, expected) => {
    expect(shape(moveLayoutItem(categories, channels, item, target))).toBe(expected);
  });

  it('renumbers both categories and the top level densely from 0, returns the records in input order, and leaves the inputs alone', () => {
    const result = moveLayoutItem(categories, channels, ch('stage'), into('chat', 1))!;
    expect(result.categories.map(({ id, position }) => [id, position])).toEqual([
      ['chat', 1],
      ['voice', 3],
    ]);
    expect(result.channels.map(({ id, categoryId, position }) => [id, categoryId, position])).toEqual([
      ['welcome', null, 0],
      ['general', 'chat', 0],
      ['random', 'chat', 2],
      ['rules', null, 2],
      ['lobby', 'voice', 0],
      ['stage', 'chat', 1],
    ]);
    expect(result.channels[0]).not.toBe(channels[0]);
    expect(channels[5]).toMatchObject({ categoryId: 'voice', position: 1 });
  });

  it('shows a channel of a category that is not listed (hidden from the member) at the top level, in its position order, and saves it in its category', () => {
    // "plans" is the second channel of "staff", which this member does not see.
    const withAway = [...channels, channel('plans', 'staff', 1)];
    expect(buildTopLevelLayout(categories, withAway).map((entry) => entry.id)).toEqual(['welcome', 'chat', 'plans', 'rules', 'voice']);
    expect([...channelsByCategory(categories, withAway).values()].flat().map((entry) => entry.id)).not.toContain('plans');

    // The slots count it as shown; the others are renumbered around it, and it keeps its place in its own category.
    const result = moveLayoutItem(categories, withAway, ch('rules'), top(0))!;
    expect(result.channels.find((entry) => entry.id === 'plans')).toEqual(withAway.at(-1));
    expect(channelLayoutBody(result).channels.filter((entry) => entry.categoryId === null)).toEqual([
      { id: 'welcome', categoryId: null, position: 1 },
      { id: 'rules', categoryId: null, position: 0 },
    ]);
    expect(result.categories).toEqual([
      { ...categories[0], position: 2 },
      { ...categories[1], position: 3 },
    ]);
    for (const target of [top(0), into('chat', 0)]) expect(moveLayoutItem(categories, withAway, ch('plans'), target)).toBeNull();
  });

  it('shows positions 3, 7, 7 in that order, ties by id with digit runs read as numbers, and saves them as 0, 1, 2 after any move', () => {
    // "a10" sorts after "a2" only when digit runs compare as numbers.
    const tied = [channel('a10', null, 7), channel('a2', null, 7), channel('first', null, 3)];
    expect(buildTopLevelLayout([], tied).map((entry) => entry.id)).toEqual(['first', 'a2', 'a10']);

    const sorted = sortByPosition(tied);
    const result = moveLayoutItem([], sorted, ch('a10'), top(3))!;
    expect(channelLayoutBody(result)).toEqual({
      categories: [],
      channels: [
        { id: 'first', categoryId: null, position: 0 },
        { id: 'a2', categoryId: null, position: 1 },
        { id: 'a10', categoryId: null, position: 2 },
      ],
    });
  });
});
