// The keyboard of every menu: it takes focus on opening (its first item),
// the arrow keys move between the items of one level, Home and End jump to
// its ends. A submenu's own keys (opening and closing it) are its own, in
// useSubmenu, as whether it is open is its state.
// An item that holds a field (the volume slider's item) passes focus to the
// field, whose own keys stay its own but up and down, which go on through the
// menu. A grid (the emoji picker) moves by rows with up and down instead.
import { useEffect, type RefObject } from 'react';
import { focusablesIn } from './layers';

export const menuItemQuery = '[role="menuitem"], [role="menuitemcheckbox"], [role="menuitemradio"]';

export interface MenuKeysOptions {
  /** The items arrows move between; the menu roles by default. */
  items?: string;
  grid?: boolean;
}

const enabled = (element: HTMLElement) => !(element as HTMLButtonElement).disabled && element.getAttribute('aria-disabled') !== 'true';

/** The items of the level an element sits in: those whose nearest menu is its own. */
function levelOf(root: Element, from: Element | null, query: string): HTMLElement[] {
  const all = [...root.querySelectorAll<HTMLElement>(query)];
  if (query !== menuItemQuery) return all;
  const own = from?.closest('[role="menu"]');
  const level = own && root.contains(own) ? own : root.matches('[role="menu"]') ? root : (root.querySelector('[role="menu"]') ?? root);
  return all.filter((item) => (item.parentElement?.closest('[role="menu"]') ?? root) === level);
}

/** What takes focus for an item: the item itself, or the field inside an item that cannot hold focus. */
function focusTarget(item: HTMLElement): HTMLElement {
  if (item.tabIndex >= 0) return item;
  return focusablesIn(item)[0] ?? item;
}

/** The first item focus goes to when the menu opens. */
export function firstMenuItem(root: Element, query = menuItemQuery): HTMLElement | null {
  const first = levelOf(root, root, query).find(enabled);
  return first ? focusTarget(first) : null;
}

function rowStep(items: HTMLElement[], at: number, down: boolean): number {
  const top = (item: HTMLElement) => Math.round(item.getBoundingClientRect().top);
  const left = items[at]!.getBoundingClientRect().left;
  const rows = [...new Set(items.map(top))].sort((a, b) => a - b);
  const row = rows.indexOf(top(items[at]!));
  const target = rows[row + (down ? 1 : -1)];
  if (target === undefined) return at;
  const inRow = items.map((item, index) => ({ item, index })).filter(({ item }) => top(item) === target);
  inRow.sort((a, b) => Math.abs(a.item.getBoundingClientRect().left - left) - Math.abs(b.item.getBoundingClientRect().left - left));
  return inRow[0]!.index;
}

export function useMenuKeys(open: boolean, ref: RefObject<Element | null>, { items = menuItemQuery, grid = false }: MenuKeysOptions = {}): void {
  useEffect(() => {
    if (!open) return undefined;
    const onKey = (event: KeyboardEvent) => {
      const root = ref.current;
      const active = document.activeElement;
      if (!root || event.defaultPrevented || !(active instanceof HTMLElement) || !root.contains(active)) return;
      // A field keeps its own keys; in an item, only up and down go on through the menu.
      const holder = active.matches(items) ? active : active.parentElement?.closest<HTMLElement>(items);
      const inField = holder !== active;
      if (active !== root && (!holder || !root.contains(holder) || (inField && event.key !== 'ArrowDown' && event.key !== 'ArrowUp'))) return;
      const current = holder ?? active;
      const level = levelOf(root, current, items).filter(enabled);
      if (level.length === 0) return;
      const at = level.indexOf(current);
      let next: HTMLElement | undefined;
      switch (event.key) {
        case 'ArrowDown':
          next = grid && at >= 0 ? level[rowStep(level, at, true)] : level[(at + 1) % level.length];
          break;
        case 'ArrowUp':
          next = grid && at >= 0 ? level[rowStep(level, at, false)] : level[at <= 0 ? level.length - 1 : at - 1];
          break;
        case 'Home':
          next = level[0];
          break;
        case 'End':
          next = level[level.length - 1];
          break;
        case 'ArrowRight':
          if (grid) next = level[(at + 1) % level.length];
          break;
        case 'ArrowLeft':
          if (grid) next = level[at <= 0 ? level.length - 1 : at - 1];
          break;
        default:
          return;
      }
      event.preventDefault();
      if (next) focusTarget(next).focus();
    };
    document.addEventListener('keydown', onKey);
    return () => document.removeEventListener('keydown', onKey);
  }, [open, ref, items, grid]);
}
