// Every dialog, menu and popover a test opens must be drawn on the page: wholly
// inside the window at the size under test and not covered by anything. A
// `position: fixed` overlay inside a transformed row or a clipping list fails
// one of the two, so each overlay test passes its overlay through here.
import type { Locator } from 'playwright-core';
import { expect } from 'vitest';

/** Where the overlay sits and what the page draws at its centre and four inner corners. */
export interface OverlayPlacement {
  box: { left: number; top: number; right: number; bottom: number };
  window: { width: number; height: number };
  /** The probe points (centre first) that land on something outside the overlay. */
  covered: string[];
}

/** Reads the overlay's box and hit-tests it; exported for tests that look at the figures themselves. */
export async function overlayPlacement(overlay: Locator): Promise<OverlayPlacement> {
  return overlay.evaluate((element: Element) => {
    const rect = element.getBoundingClientRect();
    // Inside each corner by enough that a rounded corner (hit-tested as drawn) and the border do not count:
    // a point (d, d) lies inside a corner of radius r once d >= r (1 - 1/sqrt 2).
    const style = getComputedStyle(element);
    const radius = Math.max(
      ...[style.borderTopLeftRadius, style.borderTopRightRadius, style.borderBottomLeftRadius, style.borderBottomRightRadius].map((value) => parseFloat(value) || 0),
    );
    const inset = Math.min(Math.max(6, Math.ceil(radius * 0.3) + 2), rect.width / 4, rect.height / 4);
    const points: [string, number, number][] = [
      ['centre', rect.left + rect.width / 2, rect.top + rect.height / 2],
      ['top left', rect.left + inset, rect.top + inset],
      ['top right', rect.right - inset, rect.top + inset],
      ['bottom left', rect.left + inset, rect.bottom - inset],
      ['bottom right', rect.right - inset, rect.bottom - inset],
    ];
    const covered = points
      .filter(([, x, y]) => {
        const hit = document.elementFromPoint(x, y);
        return !hit || !(hit === element || element.contains(hit));
      })
      .map(([name, x, y]) => {
        const hit = document.elementFromPoint(x, y);
        const what = hit ? `${hit.tagName.toLowerCase()}${hit.className ? `.${String(hit.className).split(' ').join('.')}` : ''}` : 'nothing';
        return `${name} (${Math.round(x)}, ${Math.round(y)}) hits ${what}`;
      });
    return {
      box: { left: rect.left, top: rect.top, right: rect.right, bottom: rect.bottom },
      window: { width: window.innerWidth, height: window.innerHeight },
      covered,
    };
  });
}

/** Fails unless the overlay lies inside the window and is on top at its centre and inner corners. */
export async function expectOverlayOnTop(overlay: Locator, name: string): Promise<void> {
  await overlay.waitFor();
  const { box, window: size, covered } = await overlayPlacement(overlay);
  const inside = box.left >= 0 && box.top >= 0 && box.right <= size.width && box.bottom <= size.height;
  expect(
    inside,
    `${name} lies inside the ${size.width}x${size.height} window (box ${Math.round(box.left)},${Math.round(box.top)} to ${Math.round(box.right)},${Math.round(box.bottom)})`,
  ).toBe(true);
  expect(covered, `${name} is on top`).toEqual([]);
}
