// Closing a floating menu or card: a mouse press outside it, the Escape key or
// a window resize always close it; losing the window's focus and scrolling
// (seen in the capture phase) close it where the screen asks. "outside" keeps
// it open while its own lists scroll, such as a long submenu.
import { useEffect, useRef } from 'react';
import type { RefObject } from 'react';

export interface FloatingDismissOptions {
  /** Presses inside this element keep the menu open. */
  ref: RefObject<Element | null>;
  onDismiss: () => void;
  closeOnBlur?: boolean;
  closeOnScroll?: boolean | 'outside';
}

/** Listens while `open`; the listeners go when it closes or the component goes. */
export function useFloatingDismiss(open: boolean, { ref, onDismiss, closeOnBlur = false, closeOnScroll = false }: FloatingDismissOptions): void {
  const dismissRef = useRef(onDismiss);
  useEffect(() => {
    dismissRef.current = onDismiss;
  });

  useEffect(() => {
    if (!open) return undefined;
    const dismiss = () => dismissRef.current();
    const isInside = (target: EventTarget | null) => {
      const inside = ref.current;
      return !!inside && target instanceof Node && inside.contains(target);
    };
    const onPress = (event: MouseEvent) => {
      if (!isInside(event.target)) dismiss();
    };
    const onScroll = (event: Event) => {
      if (closeOnScroll !== 'outside' || !isInside(event.target)) dismiss();
    };
    const onKey = (event: KeyboardEvent) => {
      if (event.key === 'Escape') dismiss();
    };
    window.addEventListener('mousedown', onPress);
    window.addEventListener('keydown', onKey);
    window.addEventListener('resize', dismiss);
    if (closeOnBlur) window.addEventListener('blur', dismiss);
    if (closeOnScroll) window.addEventListener('scroll', onScroll, true);
    return () => {
      window.removeEventListener('mousedown', onPress);
      window.removeEventListener('keydown', onKey);
      window.removeEventListener('resize', dismiss);
      window.removeEventListener('blur', dismiss);
      window.removeEventListener('scroll', onScroll, true);
    };
  }, [open, ref, closeOnBlur, closeOnScroll]);
}
