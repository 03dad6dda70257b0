import { useCallback, useEffect, useState } from 'react';
import { defaultPopoutSize, type Size } from './popoutPlacement';

function readSize(element: HTMLElement): Size {
  const rect = element.getBoundingClientRect();
  // A zero reading (not laid out yet, or a test DOM) keeps the assumed size.
  return {
    width: Math.round(rect.width) || defaultPopoutSize.width,
    height: Math.round(rect.height) || defaultPopoutSize.height,
  };
}

/**
 * The rendered size of a floating card, for placing it. `measure` reads it
 * again (call it after renders that may change the size); a size observer
 * follows the card where the page has one. The size only changes when a
 * reading differs, and returns to the assumed size while no card is shown.
 */
export function useMeasuredSize() {
  const [card, setCard] = useState<HTMLElement | null>(null);
  const [size, setSize] = useState<Size>(defaultPopoutSize);

  const cardRef = useCallback((node: HTMLElement | null) => {
    setCard(node);
    if (!node) setSize(defaultPopoutSize);
  }, []);

  const measure = useCallback(() => {
    if (!card) return;
    const next = readSize(card);
    setSize((previous) => (previous.width === next.width && previous.height === next.height ? previous : next));
  }, [card]);

  useEffect(() => {
    if (!card || typeof ResizeObserver === 'undefined') return;
    const observer = new ResizeObserver(() => measure());
    observer.observe(card);
    return () => observer.disconnect();
  }, [card, measure]);

  return { size, card, cardRef, measure };
}
