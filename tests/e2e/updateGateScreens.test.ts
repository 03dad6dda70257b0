// The start-up update gate as a person sees it when the disk is too full for
// the update: its own text in both languages, at both window sizes, and Retry
// that tries again only when pressed. The desktop runtime is played by a small
// stand-in whose install answers as the shell does on a full disk.
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';

import { browserSuite } from './support/browserSuite';
import { screenshotBothSizes } from './support/screenshots';

const suite = browserSuite();

/** Counts the calls by command name on `window.__calls`. */
function fakeDesktopRuntime(): void {
  const calls: Record<string, number> = {};
  let nextCallback = 1;
  Object.assign(window, { __calls: calls });
  Object.defineProperty(window, '__QUORVEL__', {
    value: Object.freeze({
      windowLabel: 'main',
      transformCallback: () => nextCallback++,
      unregisterCallback: () => {},
      Channel: class {},
      invoke: (cmd: string) => {
        calls[cmd] = (calls[cmd] ?? 0) + 1;
        if (cmd === 'check_for_app_update') return Promise.resolve({ version: '0.2.0', currentVersion: '0.1.5', notes: null, pubDate: null });
        if (cmd === 'install_app_update') return Promise.reject('Güncelleme için diskte yeterli boş alan yok.');
        if (cmd === 'plugin:event|listen') return Promise.resolve(nextCallback++);
        return Promise.resolve(null);
      },
    }),
  });
}

const calls = (page: Page, cmd: string) => page.evaluate((name) => (window as unknown as { __calls: Record<string, number> }).__calls[name] ?? 0, cmd);

describe('the update gate on a full disk', () => {
  const cases = [
    { locale: 'en-US', name: 'en', text: 'There is not enough free disk space to install the update. Free up some space, then choose Retry.', retry: 'Retry' },
    { locale: 'tr-TR', name: 'tr', text: "Güncellemeyi kurmak için diskte yeterli boş alan yok. Biraz yer açıp Yeniden dene'yi seç.", retry: 'Yeniden dene' },
  ];

  it.each(cases)('says so in $name and tries again only when Retry is pressed', async ({ locale, name, text, retry }) => {
    const page = await suite.newPage({ locale });
    await page.addInitScript(fakeDesktopRuntime);
    await page.goto(suite.client.origin);
    const detail = page.locator('.startup-update-detail');
    await expect.poll(() => detail.textContent(), { timeout: 15_000 }).toBe(text);
    await screenshotBothSizes(page, `update-gate-disk-full-${name}`);

    const checks = await calls(page, 'check_for_app_update');
    expect(await calls(page, 'install_app_update')).toBe(checks);
    await page.getByRole('button', { name: retry }).click();
    await expect.poll(() => calls(page, 'install_app_update')).toBe(checks + 1);
    await expect.poll(() => detail.textContent()).toBe(text);
    expect(await calls(page, 'check_for_app_update')).toBe(checks + 1);
  });
});
