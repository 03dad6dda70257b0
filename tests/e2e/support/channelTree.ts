// The server's channel sidebar as the browser end-to-end tests read it.
import type { Page } from 'playwright-core';
import { expect } from 'vitest';

export const sidebar = (page: Page) => page.locator('aside.channel-panel');

/** A channel's row (with the people in it, for a voice channel), by the channel's exact name. */
export const channelRow = (page: Page, name: string) =>
  sidebar(page).locator('.channel-row-shell', { has: page.locator('.channel-item-name', { hasText: new RegExp(`^${name}$`) }) });

export const categoryHeader = (page: Page, name: string) => sidebar(page).locator('.channel-category-row', { hasText: name });

/** The tree as it reads: categories as "[name]", channels by name. */
export function treeOrder(page: Page): Promise<string[]> {
  return sidebar(page)
    .locator('.channel-category-name, .channel-item-name')
    .evaluateAll((nodes) => nodes.map((node) => (node.classList.contains('channel-category-name') ? `[${node.textContent}]` : (node.textContent ?? ''))));
}

export async function expectTree(page: Page, expected: string[]) {
  await expect.poll(() => treeOrder(page), { timeout: 10_000 }).toEqual(expected);
}

/**
 * Opens a text channel from the sidebar and waits for its messages. The
 * workspace opens the first channel the sidebar shows; a test that needs
 * another one opens it here.
 */
export async function openChannel(page: Page, name: string, channelId: string) {
  await channelRow(page, name).locator('.channel-item').click();
  await page.locator('.workspace-center').getByRole('heading', { name, exact: true }).waitFor();
  await page.locator(`[data-channel-id="${channelId}"] .message-row`).first().waitFor({ timeout: 20_000 });
}
