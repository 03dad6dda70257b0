// Screenshots of the browser end-to-end tests, for a person to look at: saved
// under .test-results/screenshots with their paths printed, once the page's
// own fonts have loaded; and the layout checks made at each window size.
import type { Page } from 'playwright-core';
import { expect } from 'vitest';

import { fullSize, smallestSize, type Size } from './browserSuite';
import { screenshotPath } from './webClient';

export interface ShotOptions {
  /** Milliseconds for what moves by itself (a toast sliding in, a chevron turning) to come to rest first. */
  settle?: number;
}

/** Saves the page as `name`.png and gives the path. */
export async function saveScreenshot(page: Page, name: string, options: ShotOptions = {}): Promise<string> {
  await page.evaluate(() => document.fonts.ready);
  if (options.settle) await page.waitForTimeout(options.settle);
  const path = screenshotPath(name);
  await page.screenshot({ path });
  console.log(`screenshot: ${path}`);
  return path;
}

export interface BothSizesOptions extends ShotOptions {
  /** Shows again what the resize took away (a resize closes open menus); runs before each screenshot. */
  open?: () => Promise<void>;
  /** Runs after each screenshot, at its size: the file's layout checks, a further picture. */
  after?: (size: Size) => Promise<void>;
}

/** A screenshot `name-WxH` at the default window size and at the minimum; the window ends at the default. */
export async function screenshotBothSizes(page: Page, name: string, options: BothSizesOptions = {}): Promise<void> {
  for (const size of [fullSize, smallestSize]) {
    await page.setViewportSize(size);
    await options.open?.();
    await saveScreenshot(page, `${name}-${size.width}x${size.height}`, options);
    await options.after?.(size);
  }
  await page.setViewportSize(fullSize);
}

/** How far the app's stage scrolls (down plus across): the page itself must never scroll. */
export function stageOverflow(page: Page): Promise<number> {
  return page.evaluate(() => {
    const stage = document.querySelector('.app-stage');
    return stage ? stage.scrollHeight - stage.clientHeight + (stage.scrollWidth - stage.clientWidth) : 0;
  });
}

/** The element (an open dialog, say) lies wholly inside the window of that size: it scrolls inside itself, never the page. */
export async function expectInsideWindow(page: Page, selector: string, name: string, { width, height }: Size): Promise<void> {
  const box = await page.locator(selector).boundingBox();
  expect(box, `${name} at ${width}x${height}`).not.toBeNull();
  expect(box!.y).toBeGreaterThanOrEqual(0);
  expect(box!.y + box!.height, `${name} at ${width}x${height} leaves the window`).toBeLessThanOrEqual(height + 0.5);
  expect(box!.x + box!.width).toBeLessThanOrEqual(width + 0.5);
}

/** The elements matching `selector` whose text runs past their box (no ellipsis, no scroll of their own), by class and text. */
export function overflowingTextsIn(page: Page, selector: string): Promise<string[]> {
  return page.evaluate(
    (query) =>
      [...document.querySelectorAll<HTMLElement>(query)]
        .filter((element) => {
          const style = getComputedStyle(element);
          if (style.textOverflow === 'ellipsis' || element.scrollWidth <= element.clientWidth + 1) return false;
          return style.overflowX !== 'auto' && style.overflowX !== 'scroll' && element.clientWidth > 0;
        })
        .map((element) => `${element.className}: ${element.textContent?.slice(0, 40)}`),
    selector,
  );
}
