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

  it('does not zoom the page on Ctrl + wheel', async () => {
    expect(windowId).toBeTruthy();
    const before = await shell.page.evaluate<number>('window.devicePixelRatio');
    xdotool('mousemove', '--window', windowId, '640', '400');
    xdotool('keydown', 'ctrl', 'click', '4', 'click', '4', 'click', '4', 'keyup', 'ctrl');
    // A plain wheel still reaches the page.
    await shell.page.evaluate(`window.__wheels = 0; addEventListener('wheel', () => window.__wheels++)`);
    xdotool('click', '5');
    await shell.page.waitFor('window.__wheels > 0', { description: 'a plain wheel event in the page' });
    expect(await shell.page.evaluate<number>('window.devicePixelRatio')).toBe(before);
  });
});
