import { describe, expect, it } from 'vitest';
import type { Channel, ChannelCategory } from '../../core/records';
import { makeChannel } from '../../core/test/storeFactories';
import type { ChannelLayout } from '../layout/channelLayout';
import { placeNewItem } from './placeNewItem';

const category = (id: string, position: number): ChannelCategory => ({ id, serverId: 's', name: id, position });
const channel = (id: string, categoryId: string | null, position: number): Channel => makeChannel({ id, serverId: 's', name: id, categoryId, position });
const current: ChannelLayout = { categories: [category('chat', 1)], channels: [channel('welcome', null, 0), channel('general', 'chat', 0), channel('random', 'chat', 1)] };

const order = (layout: ChannelLayout | null) =>
  layout && [...layout.channels].sort((a, b) => `${a.categoryId}`.localeCompare(`${b.categoryId}`) || a.position - b.position).map((entry) => `${entry.categoryId ?? '-'}:${entry.id}`);

describe('placeNewItem', () => {
  const fresh = channel('standup', 'chat', 7);
  it.each([
    ['not yet in the lists', current],
    // The service announced the creation and a reload brought it in, at the end.
    ['already brought in by a reload', { ...current, channels: [...current.channels, channel('standup', 'chat', 2)] }],
  ])('puts a channel at its slot when it is %s', (_what, lists) => {
    expect(order(placeNewItem(lists, { kind: 'channel', record: fresh }, { scope: 'category', categoryId: 'chat', index: 1 }))).toEqual([
      'chat:general',
      'chat:standup',
      'chat:random',
      '-:welcome',
    ]);
  });

  it('puts a category at the end of the top level, and gives up on a slot that is gone', () => {
    const placed = placeNewItem(current, { kind: 'category', record: category('games', 5) }, { scope: 'top-level', index: 2 });
    expect(placed?.categories.map(({ id, position }) => [id, position])).toEqual([
      ['chat', 1],
      ['games', 2],
    ]);
    expect(placeNewItem(current, { kind: 'channel', record: fresh }, { scope: 'category', categoryId: 'gone', index: 0 })).toBeNull();
  });
});
