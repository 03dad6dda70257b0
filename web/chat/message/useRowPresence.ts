// Whether the pointer or keyboard focus is on a message row, which shows its
// hover bar meanwhile.
//
// The pointer is followed by the row's own element: the picker and the report
// dialog are drawn on the body, and React's enter and leave follow the
// component tree through such portals, so a pointer that went on from the row
// into the picker, and stayed where the picker closed, never left the row
// for React and kept its bar shown.
//
// Focus counts where the row's tree holds it (its picker or dialog included,
// so the bar and the button that opened them stay to take focus back) and
// only while it shows as keyboard focus: a button a mouse pressed keeps focus
// in Chromium, but the bar goes once that pointer has gone. A focused button
// that unmounts leaves without a blur; the row notices at its next render or
// the next pointer move, press or key.
import { useEffect, useRef, useState, type FocusEvent, type RefObject } from 'react';

function showsKeyboardFocus(target: EventTarget | null): boolean {
  if (!(target instanceof Element)) return false;
  try {
    return target.matches(':focus-visible');
  } catch {
    return true;
  }
}

export function useRowPresence(row: RefObject<HTMLElement | null>) {
  const [hovered, setHovered] = useState(false);
  const [focused, setFocused] = useState(false);
  const holder = useRef<Element | null>(null);
  const blurTimer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);

  useEffect(() => {
    const element = row.current;
    if (!element) return undefined;
    const enter = () => setHovered(true);
    const leave = () => setHovered(false);
    element.addEventListener('pointerenter', enter);
    element.addEventListener('pointerleave', leave);
    return () => {
      element.removeEventListener('pointerenter', enter);
      element.removeEventListener('pointerleave', leave);
      clearTimeout(blurTimer.current);
    };
  }, [row]);

  useEffect(() => {
    if (!focused && !holder.current) return undefined;
    // Focus given back while React commits (a dialog closing) reaches no
    // handler: the row's own element tells.
    const check = () => {
      const active = document.activeElement;
      if (active && active !== document.body && row.current?.contains(active)) {
        holder.current = active;
        setFocused(showsKeyboardFocus(active));
      } else if (holder.current?.isConnected && active === holder.current) {
        setFocused(showsKeyboardFocus(active));
      } else {
        holder.current = null;
        setFocused(false);
      }
    };
    check();
    document.addEventListener('pointermove', check, true);
    document.addEventListener('pointerdown', check, true);
    document.addEventListener('keyup', check, true);
    return () => {
      document.removeEventListener('pointermove', check, true);
      document.removeEventListener('pointerdown', check, true);
      document.removeEventListener('keyup', check, true);
    };
  });

  return {
    shown: hovered || focused,
    onFocus: (event: FocusEvent<HTMLElement>) => {
      clearTimeout(blurTimer.current);
      holder.current = event.target;
      setFocused(showsKeyboardFocus(event.target));
    },
    // Focus moving inside the tree blurs and focuses at once: only a blur no
    // focus follows has left it.
    onBlur: () => {
      clearTimeout(blurTimer.current);
      blurTimer.current = setTimeout(() => {
        holder.current = null;
        setFocused(false);
      }, 0);
    },
  };
}
