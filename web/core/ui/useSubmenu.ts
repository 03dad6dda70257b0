// A submenu inside a menu: whether it is open is React state, and the item's
// `aria-expanded` and whether the submenu shows both follow it, so a screen
// reader is told what is drawn. It opens to the pointer, a click, or the right
// arrow, Enter or Space on its item (focus going to its first item), and
// closes to the left arrow or Escape inside it (focus back on its item, the
// rest of the menu left open), to the pointer leaving while focus is not
// inside it, or to focus moving out of it. Keys it takes never reach the
// menu's keys or its layer.
import { useRef, useState, type FocusEvent, type KeyboardEvent, type RefObject } from 'react';
import { flushSync } from 'react-dom';
import { firstMenuItem } from './menuKeys';

const opensKeys = new Set(['ArrowRight', 'Enter', ' ']);
const closesKeys = new Set(['ArrowLeft', 'Escape']);

interface Submenu {
  open: boolean;
  container: {
    onMouseEnter: () => void;
    onMouseLeave: () => void;
    onBlur: (event: FocusEvent<HTMLElement>) => void;
    onKeyDown: (event: KeyboardEvent<HTMLElement>) => void;
  };
  trigger: {
    ref: RefObject<HTMLButtonElement | null>;
    role: 'menuitem';
    'aria-haspopup': 'menu';
    'aria-expanded': boolean;
    onClick: () => void;
  };
  menu: { ref: RefObject<HTMLDivElement | null>; role: 'menu' };
}

export function useSubmenu(): Submenu {
  const [open, setOpen] = useState(false);
  const triggerRef = useRef<HTMLButtonElement>(null);
  const menuRef = useRef<HTMLDivElement>(null);
  const focusInside = () => !!menuRef.current?.contains(document.activeElement);
  return {
    open,
    container: {
      onMouseEnter: () => setOpen(true),
      onMouseLeave: () => {
        if (!focusInside()) setOpen(false);
      },
      // Focus taken elsewhere closes it; focus dropped (its item disabled while a change saves) does not.
      onBlur: (event) => {
        if (event.relatedTarget instanceof Node && !event.currentTarget.contains(event.relatedTarget)) setOpen(false);
      },
      onKeyDown: (event) => {
        if (event.defaultPrevented) return;
        if (event.target === triggerRef.current && opensKeys.has(event.key)) {
          event.preventDefault();
          // Shown first: a hidden item cannot take focus.
          flushSync(() => setOpen(true));
          const first = menuRef.current ? firstMenuItem(menuRef.current) : null;
          first?.focus();
        } else if (focusInside() && closesKeys.has(event.key)) {
          event.preventDefault();
          setOpen(false);
          triggerRef.current?.focus();
        }
      },
    },
    trigger: { ref: triggerRef, role: 'menuitem', 'aria-haspopup': 'menu', 'aria-expanded': open, onClick: () => setOpen(true) },
    menu: { ref: menuRef, role: 'menu' },
  };
}
