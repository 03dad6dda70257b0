// The window of mounted rows over a channel's messages. The one module that
// uses @tanstack/react-virtual: rows are measured as they mount, an older page
// put in front keeps the row on screen where it was, and a row growing at the
// bottom (an image, a preview) keeps the view there.
//
// A row is measured from its resize observation, which the engine delivers
// after its own layout of the frame, never by reading its height as it
// mounts: that read forced a layout of the whole page for every live message.
import {
  elementScroll,
  measureElement,
  observeElementOffset,
  observeElementRect,
  Virtualizer,
  type Range,
  type VirtualItem,
  type VirtualizerOptions,
} from '@tanstack/react-virtual';
import { useCallback, useLayoutEffect, useReducer, useState, type RefObject } from 'react';
import { flushSync } from 'react-dom';
import type { Message } from '../../core/records';
import { startsMessageGroup } from './grouping';

export const listPaddingStart = 12;
const listPaddingEnd = 8;
/** The load-more row above the first message, while older pages exist. */
const loadMoreHeight = 46;
/** Rows mounted beyond each edge of the view. */
const overscanRows = 12;
// First guesses until a row is measured: a group's first row carries the avatar and author line.
const headerRowEstimate = 56;
const continuationRowEstimate = 26;

// The first mounted row moves in steps of this many: a view kept at the
// bottom moves one row for each live message, and each move of the first row
// re-rendered the list to unmount one row far above the view.
const rangeStartStep = 8;

/** The mounted range: the view and its overscan, its start only ever on a step (a few more rows above, at most). */
function steppedRange(range: Range): number[] {
  const start = Math.max(0, range.startIndex - range.overscan);
  const steppedStart = start - (start % rangeStartStep);
  const end = Math.min(range.count - 1, range.endIndex + range.overscan);
  const indexes: number[] = [];
  for (let index = steppedStart; index <= end; index += 1) indexes.push(index);
  return indexes;
}

type MessageWindow = Virtualizer<HTMLDivElement, Element> & {
  /** With direct updates: given the extent marker, which the window then places at the end of the content itself. */
  containerRef?: (node: HTMLElement | null) => void;
};

/** The extent marker's ref callback of a window with direct updates. */
export function extentOf(window: MessageWindow): ((node: HTMLElement | null) => void) | undefined {
  return window.containerRef;
}

/** A row's height from its resize observation; until that comes, what is known of it (its last height or the estimate). */
function observedRowSize(element: Element, entry: ResizeObserverEntry | undefined, instance: Virtualizer<HTMLDivElement, Element>): number {
  if (entry) return measureElement(element, entry, instance);
  const index = instance.indexFromElement(element);
  return instance.itemSizeCache.get(instance.options.getItemKey(index)) ?? instance.options.estimateSize(index);
}

interface MessageWindowOptions {
  /** The room above the first message when no older page exists (a conversation's lead block). */
  leadHeight?: number;
  /**
   * Positions and the end of the content are written by the window itself,
   * so a row measured or the view scrolled renders nothing while the mounted
   * range stays the same; the list then sets neither (see `containerRef`).
   */
  directDomUpdates?: boolean;
}

type WindowOptions = Omit<VirtualizerOptions<HTMLDivElement, Element>, 'observeElementRect' | 'observeElementOffset' | 'scrollToFn' | 'onChange'>;
type Instance = Virtualizer<HTMLDivElement, Element>;

/**
 * What a window with direct updates last wrote into the page and last
 * rendered. Everything it writes is a 2D transform: the rows' positions, and
 * the extent marker's, whose bottom is the end of the content. No box changes
 * size, so a new row lays out itself and not the page above the list, and
 * the rows share the list's compositor layer instead of one layer each.
 */
class RowPlacement {
  private extent: HTMLElement | null = null;
  private size: number | null = null;
  private readonly tops = new WeakMap<Element, number>();
  private rendered: { first: number; last: number } | null = null;
  measuring = false;

  constructor(readonly direct: boolean) {}

  attach(node: HTMLElement | null, instance: Instance): void {
    this.extent = node;
    this.size = null;
    if (node) this.place(instance);
  }

  placeRow(item: VirtualItem, element: Element): void {
    if (!this.direct || !this.extent || this.tops.get(element) === item.start) return;
    this.tops.set(element, item.start);
    (element as HTMLElement).style.transform = `translateY(${item.start}px)`;
  }

  place(instance: Instance): void {
    if (!this.direct || !this.extent) return;
    const size = instance.getTotalSize();
    if (size !== this.size) {
      this.size = size;
      this.extent.style.transform = `translateY(${size}px)`;
    }
    for (const item of instance.getVirtualItems()) {
      const element = instance.elementsCache.get(item.key);
      if (element) this.placeRow(item, element);
    }
  }

  /** The rows a render mounted: the first and last index (the range between them is whole). */
  noteRendered(indexes: readonly number[]): void {
    this.rendered = { first: indexes[0] ?? -1, last: indexes.at(-1) ?? -1 };
  }

  /** Without direct updates every change renders; with them, only a change of the rows to mount. */
  needsRender(indexes: readonly number[]): boolean {
    const rendered = this.rendered;
    return !this.direct || !rendered || rendered.first !== (indexes[0] ?? -1) || rendered.last !== (indexes.at(-1) ?? -1);
  }

  /** Whether every row to mount is mounted already, so only rows far from the view would go. */
  onlyDrops(indexes: readonly number[]): boolean {
    const rendered = this.rendered;
    return this.direct && !!rendered && indexes.length > 0 && rendered.first <= indexes[0]! && indexes.at(-1)! <= rendered.last;
  }
}

/** How long the list stays quiet before rows that only leave the window get a render of their own. */
export const quietDropMs = 1_000;

/** One render, held until the list has been quiet for `quietDropMs`; any render before then makes it needless. */
class QuietRender {
  private timer: ReturnType<typeof setTimeout> | null = null;

  schedule(render: () => void): void {
    if (this.timer !== null) return;
    this.timer = setTimeout(() => {
      this.timer = null;
      render();
    }, quietDropMs);
  }

  cancel(): void {
    if (this.timer === null) return;
    clearTimeout(this.timer);
    this.timer = null;
  }
}

/**
 * The window bound to React. With direct updates it writes the end of the
 * content and each row's position itself, and renders again only when the rows to
 * mount change: not when the view starts or stops scrolling, which the list
 * never shows. The list's own scroll to the end starts and stops a scroll for
 * every live message, and those two renders of the whole list cost more than
 * the new row.
 */
function useWindow(options: WindowOptions, direct: boolean): MessageWindow {
  const [, rerender] = useReducer((count: number) => count + 1, 0);
  const [placement] = useState(() => new RowPlacement(direct));
  const [dropLater] = useState(() => new QuietRender());
  const resolved: VirtualizerOptions<HTMLDivElement, Element> = {
    observeElementRect,
    observeElementOffset,
    scrollToFn: elementScroll,
    ...options,
    onChange: (instance, sync) => {
      placement.place(instance);
      const indexes = instance.getVirtualIndexes();
      if (!placement.needsRender(indexes)) return;
      // Rows that only go, far above or below the view, go with the next render the list makes anyway
      // (the next live message's), or once the list has been quiet a while: a render of their own cost
      // a task and a frame every step at the bottom.
      if (placement.onlyDrops(indexes)) {
        dropLater.schedule(rerender);
        return;
      }
      // A row coming into view is drawn with the scroll.
      if (sync && !placement.measuring) flushSync(rerender);
      else rerender();
    },
  };
  const [instance] = useState(() => {
    const created = new Virtualizer(resolved);
    const measure = created.measureElement;
    created.measureElement = (node) => {
      placement.measuring = true;
      try {
        measure(node);
      } finally {
        placement.measuring = false;
      }
      const item = node ? created.measurementsCache[created.indexFromElement(node)] : undefined;
      if (node && item) placement.placeRow(item, node);
    };
    const containerRef = direct ? (node: HTMLElement | null) => placement.attach(node, created) : undefined;
    return Object.assign(created, { containerRef });
  });
  instance.setOptions(resolved);
  placement.noteRendered(instance.getVirtualIndexes());
  useLayoutEffect(() => instance._didMount(), [instance]);
  useLayoutEffect(() => () => dropLater.cancel(), [dropLater]);
  useLayoutEffect(() => {
    // This render let go of what the window no longer holds.
    dropLater.cancel();
    placement.place(instance);
    return instance._willUpdate();
  });
  return instance;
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
  return useWindow(
    {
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
    },
    directDomUpdates,
  );
}
