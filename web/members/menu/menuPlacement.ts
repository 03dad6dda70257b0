// Where the member menu sits: 12 px inside the window, submenus to the left
// when the pointer is too near the right edge for the menu and a submenu.
import { clampBetween } from '../../social';

const menuMarginPx = 12;
const menuWidthPx = 196;
const submenuRoomPx = 260;
/** The members panel places its menu as if it were this tall, without measuring it. */
const panelMenuHeightPx = 520;

interface Viewport {
  width: number;
  height: number;
}

export type SubmenuSide = 'is-left' | 'is-right';

export function submenuSideAt(x: number, viewportWidth: number): SubmenuSide {
  return x + menuWidthPx + submenuRoomPx > viewportWidth - menuMarginPx ? 'is-left' : 'is-right';
}

/** The message-author menu: its measured size kept inside the window. */
export function placeMeasuredMenu(pointer: { x: number; y: number }, size: { width: number; height: number }, viewport: Viewport) {
  return {
    left: clampBetween(pointer.x, menuMarginPx, viewport.width - size.width - menuMarginPx),
    top: clampBetween(pointer.y, menuMarginPx, viewport.height - size.height - menuMarginPx),
    side: submenuSideAt(pointer.x, viewport.width),
  };
}

/** The members-panel menu: fixed at opening as if 520 px tall; the side follows the clamped x. */
export function placePanelMenu(pointer: { x: number; y: number }, viewport: Viewport) {
  const left = clampBetween(pointer.x, menuMarginPx, viewport.width - menuWidthPx - menuMarginPx);
  const top = clampBetween(pointer.y, menuMarginPx, viewport.height - panelMenuHeightPx - menuMarginPx);
  return { left, top, side: submenuSideAt(left, viewport.width) };
}
