// The tree of categories and channels with the drop slots between them.
// It renders from the same sorted lists the moves are computed on, so the
// index of every slot and row is the index a move expects.
import { ChevronDown } from 'lucide-react';
import type { MouseEvent as ReactMouseEvent } from 'react';
import type { Channel, ChannelCategory, UserLabel } from '../../core/records';
import { Label } from '../../core/ui/Label';
import { buildTopLevelLayout, channelsByCategory, layoutKeys, type LayoutDropTarget, type LayoutItem } from '../layout/channelLayout';
import type { ChannelLayoutDrag } from '../layout/useChannelLayoutDrag';
import { ChannelRow } from './ChannelRow';

/** What a row's or header's menu is about. */
export type SidebarEntity =
  | { itemType: 'category'; id: string; name: UserLabel }
  | { itemType: 'channel'; id: string; name: UserLabel; channelType: Channel['type']; topic: UserLabel | null };

interface ChannelTreeProps {
  categories: ChannelCategory[];
  channels: Channel[];
  collapsed: Readonly<Record<string, boolean>>;
  draggable: boolean;
  reordering: boolean;
  drag: ChannelLayoutDrag;
  activeChannelId: string | null;
  voiceChannelId: string | null;
  voiceUserCounts: Readonly<Record<string, number>>;
  onToggleCategory: (categoryId: string) => void;
  onSelectChannel: (channel: Channel) => void;
  onEntityMenu: (event: ReactMouseEvent, entity: SidebarEntity) => void;
  onInsertMenu: (event: ReactMouseEvent, target: LayoutDropTarget) => void;
}

export function ChannelTree(props: ChannelTreeProps) {
  const { categories, channels, collapsed, draggable, reordering, drag, onToggleCategory, onSelectChannel, onEntityMenu, onInsertMenu } = props;
  const topLevel = buildTopLevelLayout(categories, channels);
  const lists = channelsByCategory(categories, channels);
  const categoryById = new Map(categories.map((category) => [category.id, category]));
  const channelById = new Map(channels.map((channel) => [channel.id, channel]));

  const slot = (key: string, target: LayoutDropTarget) => (
    <div
      key={key}
      className={`channel-drop-slot${drag.highlightKey === key ? ' is-active' : ''}`}
      onContextMenu={(event) => onInsertMenu(event, target)}
      {...drag.dropPlace(key, target, true)}
    />
  );

  const row = (channel: Channel, key: string, target: LayoutDropTarget) => (
    <ChannelRow
      key={channel.id}
      channel={channel}
      activeChannelId={props.activeChannelId}
      voiceChannelId={props.voiceChannelId}
      voiceUserCount={props.voiceUserCounts[channel.id] ?? 0}
      draggable={draggable}
      dropActive={drag.highlightKey === key}
      drop={drag.dropPlace(key, target, true)}
      onPress={(event) => drag.press(event, { kind: 'channel', id: channel.id })}
      onClick={(event) => {
        if (drag.swallowClick(event)) return;
        onSelectChannel(channel);
      }}
      onContextMenu={(event) =>
        onEntityMenu(event, { itemType: 'channel', id: channel.id, name: channel.name, channelType: channel.type, topic: channel.topic })
      }
    />
  );

  const categoryBlock = (category: ChannelCategory) => {
    const children = lists.get(category.id) ?? [];
    const appendKey = layoutKeys.categoryAppend(category.id);
    const appendTarget: LayoutDropTarget = { scope: 'category', categoryId: category.id, index: children.length };
    const isCollapsed = collapsed[category.id] === true;
    const appendActive = drag.highlightKey === appendKey;
    const toggle = (event: { preventDefault(): void; stopPropagation(): void }) => {
      if (drag.swallowClick(event)) return;
      onToggleCategory(category.id);
    };
    const item: LayoutItem = { kind: 'category', id: category.id };
    return (
      <div key={category.id} className="channel-category-block">
        <div
          role="button"
          tabIndex={0}
          aria-expanded={!isCollapsed}
          className={`channel-category-row${draggable ? ' is-draggable' : ''}${appendActive ? ' is-drop-active' : ''}${isCollapsed ? ' is-collapsed' : ''}`}
          onPointerDown={(event) => drag.press(event, item)}
          onClick={toggle}
          onKeyDown={(event) => {
            if (event.key !== 'Enter' && event.key !== ' ') return;
            event.preventDefault();
            onToggleCategory(category.id);
          }}
          onContextMenu={(event) => onEntityMenu(event, { itemType: 'category', id: category.id, name: category.name })}
          {...drag.dropPlace(appendKey, appendTarget, false)}
        >
          <ChevronDown className="channel-category-caret" size={14} aria-hidden="true" />
          <Label className="channel-category-name" text={category.name} />
        </div>
        <div
          className={`channel-category-children${isCollapsed ? ' is-collapsed' : ''}${appendActive ? ' is-drop-active' : ''}`}
          {...drag.dropPlace(appendKey, appendTarget, false)}
        >
          {slot(layoutKeys.categorySlot(category.id, 0), { scope: 'category', categoryId: category.id, index: 0 })}
          {children.flatMap((channel, j) => [
            row(channel, layoutKeys.categoryRow(category.id, j), { scope: 'category', categoryId: category.id, index: j }),
            slot(layoutKeys.categorySlot(category.id, j + 1), { scope: 'category', categoryId: category.id, index: j + 1 }),
          ])}
        </div>
      </div>
    );
  };

  return (
    <div
      className={`channel-tree${reordering ? ' is-reordering' : ''}`}
      aria-busy={reordering || undefined}
      onContextMenu={(event) => {
        if (event.target === event.currentTarget) onInsertMenu(event, { scope: 'top-level', index: topLevel.length });
      }}
    >
      {slot(layoutKeys.topSlot(0), { scope: 'top-level', index: 0 })}
      {topLevel.flatMap((entry, i) => {
        const after = slot(layoutKeys.topSlot(i + 1), { scope: 'top-level', index: i + 1 });
        if (entry.kind === 'category') {
          const category = categoryById.get(entry.id);
          return category ? [categoryBlock(category), after] : [after];
        }
        const channel = channelById.get(entry.id);
        return channel ? [row(channel, layoutKeys.topRow(i), { scope: 'top-level', index: i }), after] : [after];
      })}
    </div>
  );
}
