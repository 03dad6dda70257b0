// The window of mounted rows over a channel's messages. The one module that
// uses @tanstack/react-virtual: rows are measured as they mount, an older page
// put in front keeps the row on screen where it was, and a row growing at the
// bottom (an image, a preview) keeps the view there.
//
// A row is measured from its resize observation, which the engine delivers
// after its own layout of the frame, never by reading its height as it
// mounts: that read forced a layout of the whole page for every live message.
import { measureElement, useVirtualizer, type Range, type Virtualizer } from '@tanstack/react-virtual';
import { useCallback, type RefObject } from 'react';
import type { Message } from '../../core/records';
import { startsMessageGroup } from './grouping';

export const listPaddingStart = 12;
export const listPaddingEnd = 8;
/** The load-more row above the first message, while older pages exist. */
export const loadMoreHeight = 46;
/** Rows mounted beyond each edge of the view. */
export const overscanRows = 12;
// First guesses until a row is measured: a group's first row carries the avatar and author line.
const headerRowEstimate = 56;
const continuationRowEstimate = 26;

// The first mounted row moves in steps of this many: a view kept at the
// bottom moves one row for each live message, and each move of the first row
// re-rendered the list to unmount one row far above the view.
const rangeStartStep = 8;

/** The mounted range: the view and its overscan, its start only ever on a step (a few more rows above, at most). */
export function steppedRange(range: Range): number[] {
  const start = Math.max(0, range.startIndex - range.overscan);
  const steppedStart = start - (start % rangeStartStep);
  const end = Math.min(range.count - 1, range.endIndex + range.overscan);
  const indexes: number[] = [];
  for (let index = steppedStart; index <= end; index += 1) indexes.push(index);
  return indexes;
}

export type MessageWindow = Virtualizer<HTMLDivElement, Element> & {
  /** With direct updates: given the sizer, whose height the window then sets itself. */
  containerRef?: (node: HTMLElement | null) => void;
};

/** The sizer's ref callback of a window with direct updates. */
export function sizerOf(window: MessageWindow): ((node: HTMLElement | null) => void) | undefined {
  return window.containerRef;
}

/** A row's height from its resize observation; until that comes, what is known of it (its last height or the estimate). */
export function observedRowSize(element: Element, entry: ResizeObserverEntry | undefined, instance: Virtualizer<HTMLDivElement, Element>): number {
  if (entry) return measureElement(element, entry, instance);
  const index = instance.indexFromElement(element);
  return instance.itemSizeCache.get(instance.options.getItemKey(index)) ?? instance.options.estimateSize(index);
}

export interface MessageWindowOptions {
  /** The room above the first message when no older page exists (a conversation's lead block). */
  leadHeight?: number;
  /**
   * Positions and the sizer's height are written by the window itself, so a
   * row measured or the view scrolled renders nothing while the mounted range
   * stays the same; the list then sets neither (see `containerRef`).
   */
  directDomUpdates?: boolean;
}

/** The channel list leaves no lead room. */
export function useMessageWindow(
  messages: readonly Message[],
  hasMore: boolean,
  container: RefObject<HTMLDivElement | null>,
  { leadHeight = 0, directDomUpdates = false }: MessageWindowOptions = {},
): MessageWindow {
  const estimateSize = useCallback(
    (index: number) => (startsMessageGroup(messages, index) ? headerRowEstimate : continuationRowEstimate),
    [messages],
  );
  const getItemKey = useCallback((index: number) => messages[index]?.id ?? index, [messages]);
  // The list reads the window afresh on every render and memoises nothing it answers.
  // eslint-disable-next-line react-hooks/incompatible-library
  return useVirtualizer({
    count: messages.length,
    getScrollElement: () => container.current,
    estimateSize,
    getItemKey,
    overscan: overscanRows,
    rangeExtractor: steppedRange,
    paddingStart: listPaddingStart + (hasMore ? loadMoreHeight : leadHeight),
    paddingEnd: listPaddingEnd,
    anchorTo: 'end',
    measureElement: typeof ResizeObserver === 'undefined' ? undefined : observedRowSize,
    directDomUpdates,
  });
}
