// Whether focus is in a message row (which keeps its hover bar shown). A
// focused button that unmounts, such as the picker's emoji after a pick or a
// dialog's button, leaves without a blur: focus falls to the page's body, and
// the row notices at the next pointer move, key or render.
import { useEffect, useState, type FocusEvent } from 'react';

const focusWasDropped = () => !document.activeElement || document.activeElement === document.body;

export function useRowFocus() {
  const [focused, setFocused] = useState(false);

  useEffect(() => {
    if (!focused) return;
    const check = () => {
      if (focusWasDropped()) setFocused(false);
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
    focused,
    onFocus: () => setFocused(true),
    onBlur: (event: FocusEvent<HTMLElement>) => {
      if (!event.currentTarget.contains(event.relatedTarget as Node | null)) setFocused(false);
    },
  };
}
