// Contrast of a text against what is drawn behind it, measured on the page's
// own pixels: the text is made transparent, the box of its lines is captured, and the
// ratio (WCAG's) of its colour to the worst background pixel is taken. axe
// leaves texts over gradients and pictures undecided; this reads them.
import type { Locator } from 'playwright-core';

const probe = 'data-contrast-probe';

/** The lowest contrast ratio between the element's text colour and any pixel behind its text. */
export async function worstTextContrast(locator: Locator): Promise<number> {
  const page = locator.page();
  const { color, box } = await locator.evaluate((element, attribute) => {
    const color = getComputedStyle(element).color;
    element.setAttribute(attribute, '');
    const style = document.createElement('style');
    style.id = attribute;
    style.textContent = `[${attribute}], [${attribute}] * { color: transparent !important; text-shadow: none !important; }`;
    document.head.append(style);
    // The text's own box, not the element's: a rounded badge's corners show what lies beside it.
    const range = document.createRange();
    range.selectNodeContents(element);
    const { x, y, width, height } = range.getBoundingClientRect();
    return { color, box: { x, y, width, height } };
  }, probe);
  const shot = await page.screenshot({ clip: box });
  await locator.evaluate((element, attribute) => {
    element.removeAttribute(attribute);
    document.getElementById(attribute)?.remove();
  }, probe);
  return page.evaluate(
    async ({ data, text }) => {
      const channels = (text.match(/[\d.]+/g) ?? []).map(Number);
      const luminance = (r: number, g: number, b: number) => {
        const linear = (c: number) => (c / 255 <= 0.03928 ? c / 255 / 12.92 : ((c / 255 + 0.055) / 1.055) ** 2.4);
        return 0.2126 * linear(r) + 0.7152 * linear(g) + 0.0722 * linear(b);
      };
      const image = new Image();
      image.src = `data:image/png;base64,${data}`;
      await image.decode();
      const canvas = document.createElement('canvas');
      canvas.width = image.width;
      canvas.height = image.height;
      const context = canvas.getContext('2d')!;
      context.drawImage(image, 0, 0);
      const pixels = context.getImageData(0, 0, image.width, image.height).data;
      // A translucent text colour is laid over each pixel as the browser lays it.
      const [red, green, blue, alpha = 1] = channels as [number, number, number, number?];
      const over = (ink: number, back: number) => alpha * ink + (1 - alpha) * back;
      let worst = Infinity;
      for (let index = 0; index < pixels.length; index += 4) {
        const [r, g, b] = [pixels[index]!, pixels[index + 1]!, pixels[index + 2]!];
        const back = luminance(r, g, b);
        const ink = luminance(over(red, r), over(green, g), over(blue, b));
        worst = Math.min(worst, (Math.max(ink, back) + 0.05) / (Math.min(ink, back) + 0.05));
      }
      return worst;
    },
    { data: shot.toString('base64'), text: color },
  );
}
