// The window of mounted rows over a channel's messages. The one module that
// uses @tanstack/react-virtual: rows are measured as they mount, an older page
// put in front keeps the row on screen where it was, and a row growing at the
// bottom (an image, a preview) keeps the view there.
import { useVirtualizer, type Virtualizer } from '@tanstack/react-virtual';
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
const headerRowEstimate = 64;
const continuationRowEstimate = 26;

export type MessageWindow = Virtualizer<HTMLDivElement, Element>;

/**
 * `leadHeight` is the room above the first message when no older page exists
 * (a conversation's lead block); the channel list leaves none.
 */
export function useMessageWindow(
  messages: readonly Message[],
  hasMore: boolean,
  container: RefObject<HTMLDivElement | null>,
  leadHeight = 0,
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
    paddingStart: listPaddingStart + (hasMore ? loadMoreHeight : leadHeight),
    paddingEnd: listPaddingEnd,
    anchorTo: 'end',
  });
}
