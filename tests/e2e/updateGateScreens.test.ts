// The start-up update gate as a person sees it when the disk is too full for
// the update: its own text in both languages, at both window sizes, and Retry
// that tries again only when pressed. The desktop runtime is played by a small
// stand-in whose install is refused as the shell refuses it on a full disk.
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';

import { browserSuite } from './support/browserSuite';
import { screenshotBothSizes } from './support/screenshots';
import { fakeUpdatingRuntime, type InstallOutcome } from './support/updatingRuntime';

const suite = browserSuite();

const calls = (page: Page, cmd: string) => page.evaluate((name) => (window as unknown as { __calls: Record<string, number> }).__calls[name] ?? 0, cmd);

describe('the update gate on a full disk', () => {
  const cases = [
    { locale: 'en-US', name: 'en', text: 'There is not enough free disk space to install the update. Free up some space, then choose Retry.', retry: 'Retry' },
    { locale: 'tr-TR', name: 'tr', text: "Güncellemeyi kurmak için diskte yeterli boş alan yok. Biraz yer açıp Yeniden dene'yi seç.", retry: 'Yeniden dene' },
  ];

  it.each(cases)('says so in $name and tries again only when Retry is pressed', async ({ locale, name, text, retry }) => {
    const page = await suite.newPage({ locale });
    await page.addInitScript<InstallOutcome>(fakeUpdatingRuntime, { ends: 'refused', message: 'Güncelleme için diskte yeterli boş alan yok.' });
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
