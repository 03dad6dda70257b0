// Where a freshly created channel or category goes: appended last, then moved
// to the slot the user chose, as one whole layout.
import type { Channel, ChannelCategory } from '../../core/records';
import { moveLayoutItem, newItemPosition, type ChannelLayout, type LayoutDropTarget } from '../layout/channelLayout';

export type CreatedItem = { kind: 'category'; record: ChannelCategory } | { kind: 'channel'; record: Channel };

/**
 * The layout with the new item at `target`, planned on the lists as they are
 * when the save runs. A reload may have brought the item in already (the
 * service announces every creation); it is then taken out and placed anew.
 */
export function placeNewItem(current: ChannelLayout, created: CreatedItem, target: LayoutDropTarget): ChannelLayout | null {
  const { id } = created.record;
  if (created.kind === 'category') {
    const categories = [...current.categories.filter((category) => category.id !== id), { ...created.record, position: newItemPosition }];
    return moveLayoutItem(categories, current.channels, { kind: 'category', id }, target);
  }
  const channels = [...current.channels.filter((channel) => channel.id !== id), { ...created.record, position: newItemPosition }];
  return moveLayoutItem(current.categories, channels, { kind: 'channel', id }, target);
}
