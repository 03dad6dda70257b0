// Mouse drags for the browser end-to-end tests, in small steps as a hand
// moves, so the page's own drag thresholds and drop targets see each move.
import type { Locator, Page } from 'playwright-core';

export async function centreOf(locator: Locator): Promise<{ x: number; y: number }> {
  const box = await locator.boundingBox();
  if (!box) throw new Error('the element is not on the screen');
  return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
}

/** Presses on one element and moves in small steps onto another, holding the button there. */
export async function dragOnto(page: Page, from: Locator, onto: Locator) {
  const start = await centreOf(from);
  await page.mouse.move(start.x, start.y);
  await page.mouse.down();
  await page.mouse.move(start.x, start.y + 8, { steps: 2 });
  const end = await centreOf(onto);
  await page.mouse.move(end.x, end.y, { steps: 8 });
}
