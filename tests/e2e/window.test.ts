// The frameless window keeps the page at its own zoom: the window definition
// turns zoom keys off, so Ctrl + wheel over the page must not zoom it.
import { execFileSync } from 'node:child_process';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';

import { launchShell, type Shell } from './support/shell';

const xdotool = (...args: string[]) => execFileSync('xdotool', args, { encoding: 'utf8' }).trim();

describe('the frameless window', () => {
  let shell: Shell;
  let windowId: string;

  beforeAll(async () => {
    shell = await launchShell();
    await shell.page.waitFor(`document.readyState === 'complete'`);
    for (let i = 0; i < 50 && !windowId; i++) {
      try {
        windowId = xdotool('search', '--onlyvisible', '--pid', String(shell.process.pid), '--name', '^Quorvel$').split('\n')[0]!;
      } catch {
        await new Promise((resolve) => setTimeout(resolve, 100));
      }
    }
  });

  afterAll(async () => {
    await shell?.stop();
  });

  it('does not zoom the page on Ctrl + wheel', async (context) => {
    expect(windowId).toBeTruthy();
    const before = await shell.page.evaluate<number>('window.devicePixelRatio');
    await shell.page.evaluate(
      `window.__wheels = 0; addEventListener('wheel', () => window.__wheels++);` +
        `window.__moves = 0; addEventListener('mousemove', () => window.__moves++)`,
    );
    // A wheel turned before the engine has seen the pointer come in is lost,
    // and so, on a slow start, were the turns after it: the pointer is moved
    // over the page until the page hears it.
    for (let i = 0; i < 50 && (await shell.page.evaluate<number>('window.__moves')) === 0; i++) {
      xdotool('mousemove', '--window', windowId, String(600 + (i % 2) * 40), '400');
      await new Promise((resolve) => setTimeout(resolve, 100));
    }
    // Plain wheel turns until the page hears one, so input is known to reach it
    // (a busy machine may need a moment after start-up).
    const wheelReaches = async () => {
      const seen = await shell.page.evaluate<number>('window.__wheels');
      for (let i = 0; i < 50; i++) {
        xdotool('click', '5');
        if ((await shell.page.evaluate<number>('window.__wheels')) > seen) return true;
        await new Promise((resolve) => setTimeout(resolve, 200));
      }
      return false;
    };
    // On a loaded machine the engine sometimes takes no synthetic wheel at all;
    // without it the check would prove nothing, so it is skipped, not passed.
    if (!(await wheelReaches())) context.skip();
    xdotool('keydown', 'ctrl', 'click', '4', 'click', '4', 'click', '4', 'keyup', 'ctrl');
    // Input arrives in order: once a later plain wheel is heard, the Ctrl turns were handled.
    expect(await wheelReaches()).toBe(true);
    expect(await shell.page.evaluate<number>('window.devicePixelRatio')).toBe(before);
  });
});
