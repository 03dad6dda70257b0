// Starting and ending the shell from outside. Ending (a session logout, `kill`)
// must not lose what the page just stored: the engine writes web storage
// lazily, so the shell quits its loop on SIGTERM and flushes the profile
// instead of dying on the spot. Starting: the command line is the shell's own,
// never the toolkit's or the engine's.
import { chmodSync, existsSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';

import { launchShell, makeProfile, portIsFree } from './support/shell';

const appReady = `document.readyState === 'complete' && window.__QUORVEL__ !== undefined`;

// The page's last writes before the end: a setting, a draft typed on (each
// keystroke stores it again, the last is what counts) and a large value.
const lastWrites = `
  localStorage.setItem('last-words', 'kept');
  for (let i = 1; i <= 200; i++) localStorage.setItem('draft-' + (i % 20), 'text ' + i);
  localStorage.setItem('large', 'x'.repeat(1 << 20));`;
const whatWasWritten = `JSON.stringify([
  localStorage.getItem('last-words'),
  Array.from({ length: 20 }, (_, i) => localStorage.getItem('draft-' + i)),
  (localStorage.getItem('large') ?? '').length])`;
const expected = JSON.stringify(['kept', Array.from({ length: 20 }, (_, i) => `text ${180 + (i === 0 ? 20 : i)}`), 1 << 20]);

describe('ending the shell from outside', () => {
  it('keeps what the page stored just before SIGTERM and exits with 0', async () => {
    const profile = makeProfile();
    try {
      const first = await launchShell({ profile });
      await first.page.waitFor(appReady);
      await first.page.evaluate(lastWrites);
      const exited = new Promise<number | null>((resolve) => first.process.once('exit', (code) => resolve(code)));
      first.process.kill('SIGTERM');
      expect(await exited).toBe(0);
      await first.stop();

      const second = await launchShell({ profile });
      try {
        await second.page.waitFor(appReady);
        expect(await second.page.evaluate(whatWasWritten)).toBe(expected);
      } finally {
        await second.stop();
      }
    } finally {
      profile.remove();
    }
  });
});

describe('the start arguments', () => {
  it('reach neither the toolkit nor the engine, while the shell still reads --hidden', async () => {
    const dir = mkdtempSync(join(tmpdir(), 'quorvel-args-'));
    const marker = join(dir, 'renderer-prefix-ran');
    const prefix = join(dir, 'prefix.sh');
    writeFileSync(prefix, `#!/bin/sh\ntouch '${marker}'\nexec "$@"\n`);
    chmodSync(prefix, 0o755);
    const debugPort = 47000 + (process.pid % 1000);
    const shell = await launchShell({
      args: [
        '-platform', 'offscreen', '-reverse',
        `--remote-debugging-port=${debugPort}`,
        '--webEngineArgs', `--renderer-cmd-prefix=${prefix}`, `--remote-debugging-port=${debugPort + 1}`,
        '--hidden',
      ],
    });
    try {
      await shell.page.waitFor(`document.readyState === 'complete' && window.__QUORVEL__ !== undefined`, {
        description: 'the page and its runtime',
      });
      // The renderer came up without the prefix, and no debugging port of the
      // command line's opened (the test's own comes from the environment).
      expect(existsSync(marker)).toBe(false);
      expect([await portIsFree(debugPort), await portIsFree(debugPort + 1)]).toEqual([true, true]);
      // Hidden, or minimised where no tray host runs.
      const [visible, minimised] = await shell.page.evaluate<[boolean, boolean]>(`Promise.all([
        window.__QUORVEL__.invoke('plugin:window|is_visible', { label: 'main' }),
        window.__QUORVEL__.invoke('plugin:window|is_minimized', { label: 'main' })])`);
      expect(!visible || minimised).toBe(true);
    } finally {
      await shell.stop();
      rmSync(dir, { recursive: true, force: true });
    }
  });
});
