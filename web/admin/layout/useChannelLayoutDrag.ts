// Dragging categories and channels of the sidebar's tree onto drop places.
// The pointer protocol is the shared one; this adds the drop places: each
// slot and row names its target as the pointer enters or moves over it, the
// innermost one winning, and a release drops on the last one named.
import { useCallback, useEffect, useRef, useState } from 'react';
import type { PointerEvent as ReactPointerEvent } from 'react';
import { usePointerDrag, type DragPoint } from '../shared/usePointerDrag';
import type { LayoutDropTarget, LayoutItem } from './channelLayout';

interface ChannelLayoutDragOptions {
  /** Only those who may arrange channels can press anything into a drag. */
  enabled: boolean;
  /** A layout save is running: no presses, no targets, drops only clear. */
  reordering: boolean;
  /** A press on a row or header, before any drag. */
  onPress?: () => void;
  /** A release on a target while no save runs. */
  onDrop: (item: LayoutItem, target: LayoutDropTarget) => void;
}

export interface DropPlaceHandlers {
  onPointerEnter: (event: ReactPointerEvent) => void;
  onPointerMove: (event: ReactPointerEvent) => void;
  onPointerLeave: () => void;
}

export interface ChannelLayoutDrag {
  dragging: LayoutItem | null;
  pointer: DragPoint | null;
  /** The key of the slot or row a release would drop on. */
  highlightKey: string | null;
  press: (event: ReactPointerEvent, item: LayoutItem) => void;
  swallowClick: (event: { preventDefault(): void; stopPropagation(): void }) => boolean;
  /** Handlers for a drop place; `inner` places (slots, rows) keep their moves from the area around them. */
  dropPlace: (key: string, target: LayoutDropTarget, inner: boolean) => DropPlaceHandlers;
}

interface Aim {
  key: string;
  target: LayoutDropTarget;
}

export function useChannelLayoutDrag({ enabled, reordering, onPress, onDrop }: ChannelLayoutDragOptions): ChannelLayoutDrag {
  const [highlightKey, setHighlightKey] = useState<string | null>(null);
  const aimRef = useRef<Aim | null>(null);
  const draggingRef = useRef<LayoutItem | null>(null);
  const reorderingRef = useRef(reordering);
  const onDropRef = useRef(onDrop);
  useEffect(() => {
    reorderingRef.current = reordering;
    onDropRef.current = onDrop;
  });

  const aim = useCallback((next: Aim | null) => {
    aimRef.current = next;
    setHighlightKey(next?.key ?? null);
  }, []);

  const drag = usePointerDrag<LayoutItem>({
    bodyClass: 'is-channel-dragging',
    disabled: !enabled || reordering,
    onStart: (item) => {
      draggingRef.current = item;
      aim(null);
    },
    onDrop: (item) => {
      draggingRef.current = null;
      const target = aimRef.current?.target ?? null;
      aim(null);
      if (target && !reorderingRef.current) onDropRef.current(item, target);
    },
    onCancel: () => {
      draggingRef.current = null;
      aim(null);
    },
  });

  const press = useCallback(
    (event: ReactPointerEvent, item: LayoutItem) => {
      if (event.button !== 0) return;
      onPress?.();
      aim(null);
      if (!enabled || reorderingRef.current) return;
      drag.press(event, item);
    },
    [aim, drag, enabled, onPress],
  );

  const dropPlace = useCallback(
    (key: string, target: LayoutDropTarget, inner: boolean): DropPlaceHandlers => {
      const take = (event: ReactPointerEvent) => {
        const dragged = draggingRef.current;
        if (!dragged || reorderingRef.current) return;
        // A category goes to the top level only.
        if (dragged.kind === 'category' && target.scope === 'category') return;
        if (inner) event.stopPropagation();
        if (aimRef.current?.key !== key) aim({ key, target });
      };
      return {
        onPointerEnter: take,
        onPointerMove: take,
        onPointerLeave: () => {
          if (aimRef.current?.key === key) aim(null);
        },
      };
    },
    [aim],
  );

  return { dragging: drag.dragging, pointer: drag.pointer, highlightKey, press, swallowClick: drag.swallowClick, dropPlace };
}
