// What follows the pointer while a category or channel is dragged: its symbol,
// its name and what the drag does. Pointer events pass through it, so the
// drop places under it still see the pointer.
import { useLayoutEffect, useRef } from 'react';
import { createPortal } from 'react-dom';
import { useI18n } from '../../core/i18n';
import type { Channel, ChannelCategory } from '../../core/records';
import type { DragPoint } from '../shared/usePointerDrag';
import type { LayoutItem } from './channelLayout';
import { Label } from '../../core/ui/Label';

interface LayoutDragPreviewProps {
  item: LayoutItem;
  pointer: DragPoint;
  categories: readonly ChannelCategory[];
  channels: readonly Channel[];
}

export function LayoutDragPreview({ item, pointer, categories, channels }: LayoutDragPreviewProps) {
  const { t } = useI18n();
  const previewRef = useRef<HTMLDivElement>(null);
  // Beside the pointer, on its left where the right would leave the window
  // (the sidebar is the rightmost column).
  useLayoutEffect(() => {
    const preview = previewRef.current;
    if (!preview) return;
    const width = preview.offsetWidth;
    const right = pointer.x + 8;
    preview.style.left = `${right + width > window.innerWidth - 8 ? Math.max(8, pointer.x - 8 - width) : right}px`;
  });
  const record = item.kind === 'category' ? categories.find((category) => category.id === item.id) : channels.find((channel) => channel.id === item.id);
  // Gone from the lists meanwhile (deleted, or a reload without it): nothing to show.
  if (!record) return null;
  const voice = item.kind === 'channel' && (record as Channel).type === 'voice';
  const symbol = item.kind === 'category' ? '≡' : voice ? '◉' : '#';
  const subtitle =
    item.kind === 'category'
      ? t('channelSidebar.preview.moveCategory')
      : voice
        ? t('channelSidebar.preview.moveVoiceChannel')
        : t('channelSidebar.preview.moveTextChannel');
  return createPortal(
    <div ref={previewRef} className="channel-layout-drag-preview dock-shell" style={{ left: pointer.x + 8, top: pointer.y + 8 }} aria-hidden="true">
      <span className={`channel-layout-drag-preview-avatar${item.kind === 'category' ? ' is-category' : ''}`}>{symbol}</span>
      <span className="channel-layout-drag-preview-copy">
        <strong><Label text={record.name} /></strong>
        <span>{subtitle}</span>
      </span>
    </div>,
    document.body,
  );
}
