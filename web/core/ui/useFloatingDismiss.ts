// The one behaviour of every floating menu. A mouse press outside it, the
// Escape key (while it is the topmost layer) always close it, and a window
// resize too unless the menu places itself again (a picker does); losing the window's focus and scrolling (seen in the capture phase)
// close it where the screen asks. "outside" keeps it open while its own lists
// scroll, such as a long submenu. It takes focus on opening, moves with the
// arrow keys, and gives focus back where it was when it closes.
import { useEffect, useRef } from 'react';
import type { RefObject } from 'react';
import { useLayer } from './layers';
import { firstMenuItem, menuItemQuery, useMenuKeys, type MenuKeysOptions } from './menuKeys';
import type { SurfaceName } from './surfaces';

export interface FloatingDismissOptions {
  /** Which surface the menu is. */
  surface: SurfaceName;
  /** Presses inside this element keep the menu open. */
  ref: RefObject<Element | null>;
  onDismiss: () => void;
  closeOnBlur?: boolean;
  /** False for a menu that places itself again when the window changes size. */
  closeOnResize?: boolean;
  closeOnScroll?: boolean | 'outside';
  /** Which elements the arrows move between, and whether they form a grid. */
  keys?: MenuKeysOptions;
}

/** Listens while `open`; the listeners go when it closes or the component goes. */
export function useFloatingDismiss(open: boolean, { surface, ref, onDismiss, closeOnBlur = false, closeOnResize = true, closeOnScroll = false, keys = {} }: FloatingDismissOptions): void {
  const dismissRef = useRef(onDismiss);
  useEffect(() => {
    dismissRef.current = onDismiss;
  });
  const items = keys.items ?? menuItemQuery;
  useLayer(open, ref, { surface, modal: false, onEscape: () => dismissRef.current(), initialFocus: (root) => firstMenuItem(root, items) });
  useMenuKeys(open, ref, keys);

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
    window.addEventListener('mousedown', onPress);
    if (closeOnResize) window.addEventListener('resize', dismiss);
    if (closeOnBlur) window.addEventListener('blur', dismiss);
    if (closeOnScroll) window.addEventListener('scroll', onScroll, true);
    return () => {
      window.removeEventListener('mousedown', onPress);
      window.removeEventListener('resize', dismiss);
      window.removeEventListener('blur', dismiss);
      window.removeEventListener('scroll', onScroll, true);
    };
  }, [open, ref, closeOnBlur, closeOnResize, closeOnScroll]);
}
