// Ending the shell from outside (a session logout, `kill`) must not lose what the
// page just stored: the engine writes web storage lazily, so the shell quits its
// loop on SIGTERM and flushes the profile instead of dying on the spot.
import { describe, expect, it } from 'vitest';

import { launchShell, makeProfile } from './support/shell';

describe('ending the shell from outside', () => {
  it('keeps a value stored just before SIGTERM and exits with 0', async () => {
    const profile = makeProfile();
    try {
      const first = await launchShell({ profile });
      await first.page.waitFor(`document.readyState === 'complete'`);
      await first.page.evaluate(`localStorage.setItem('last-words', 'kept')`);
      const exited = new Promise<number | null>((resolve) => first.process.once('exit', (code) => resolve(code)));
      first.process.kill('SIGTERM');
      expect(await exited).toBe(0);
      await first.stop();

      const second = await launchShell({ profile });
      try {
        await second.page.waitFor(`document.readyState === 'complete'`);
        expect(await second.page.evaluate(`localStorage.getItem('last-words')`)).toBe('kept');
      } finally {
        await second.stop();
      }
    } finally {
      profile.remove();
    }
  });
});
