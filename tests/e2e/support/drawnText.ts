// What the page draws, as a reader sees it.
import type { Locator } from 'playwright-core';

/** The text as the page draws it: each glyph's box, read left to right. */
export function drawnText(locator: Locator): Promise<string> {
  return locator.evaluate((element) => {
    const glyphs: Array<{ character: string; left: number }> = [];
    const walker = document.createTreeWalker(element, NodeFilter.SHOW_TEXT);
    for (let node = walker.nextNode() as Text | null; node; node = walker.nextNode() as Text | null) {
      for (let index = 0; index < node.data.length; index += 1) {
        const range = document.createRange();
        range.setStart(node, index);
        range.setEnd(node, index + 1);
        const box = range.getBoundingClientRect();
        if (box.width > 0) glyphs.push({ character: node.data[index]!, left: box.left });
      }
    }
    return glyphs
      .sort((a, b) => a.left - b.left)
      .map((glyph) => glyph.character)
      .join('');
  });
}
