// Starting and ending the shell from outside. Ending (a session logout, `kill`)
// must not lose what the page just stored: the engine writes web storage
// lazily, so the shell quits its loop on SIGTERM and flushes the profile
// instead of dying on the spot. Starting: the command line is the shell's own,
// never the toolkit's or the engine's.
import { chmodSync, existsSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';

import { launchShell, makeProfile, portIsFree, type Shell } from './support/shell';
import { startBus, TrayHost } from './support/trayHost';

const appReady = `document.readyState === 'complete' && window.__QUORVEL__ !== undefined`;

// The page's last writes before the end: a setting, a draft typed on (each
// keystroke stores it again, the last is what counts), a large value, and
// what the page stores as it is told to end, as a closing tab is.
const lastWrites = `
  localStorage.setItem('last-words', 'kept');
  addEventListener('pagehide', () => localStorage.setItem('said-goodbye', 'yes'));
  for (let i = 1; i <= 200; i++) localStorage.setItem('draft-' + (i % 20), 'text ' + i);
  localStorage.setItem('large', 'x'.repeat(1 << 20));`;
const whatWasWritten = `JSON.stringify([
  localStorage.getItem('last-words'),
  localStorage.getItem('said-goodbye'),
  Array.from({ length: 20 }, (_, i) => localStorage.getItem('draft-' + i)),
  (localStorage.getItem('large') ?? '').length])`;
const expected = JSON.stringify(['kept', 'yes', Array.from({ length: 20 }, (_, i) => `text ${180 + (i === 0 ? 20 : i)}`), 1 << 20]);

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

  // A setting changed and a burst of values stored, still going on when the
  // ending comes at a different moment each round: every value the page had
  // stored before it is there at the next start. Each start checks the round
  // before and writes its own, so a round costs one start.
  describe('in the middle of a burst of writes', () => {
    let bus: Awaited<ReturnType<typeof startBus>>;
    let host: TrayHost;
    const profile = makeProfile();
    const delays = Array.from({ length: 20 }, (_, i) => Math.round((i * 500) / 19));

    beforeAll(async () => {
      bus = await startBus();
      host = await TrayHost.start(bus.address);
    });
    afterAll(() => {
      host?.stop();
      bus?.stop();
      profile.remove();
    });

    // The setting as the settings store writes it, then values written on
    // and on, each pass a task of its own, as a page typing or syncing does;
    // and a value the page stores as it is told to end.
    const startWriting = (round: string) => `(() => {
      const round = ${JSON.stringify(round)};
      const settings = JSON.parse(localStorage.getItem('quorvel-settings') ?? '{"state":{},"version":0}');
      settings.state.micDeviceId = round;
      localStorage.setItem('quorvel-settings', JSON.stringify(settings));
      addEventListener('pagehide', () => localStorage.setItem('burst-goodbye', round));
      const filler = 'x'.repeat(4096);
      window.__stored = 0;
      const pass = () => {
        const n = window.__stored + 1;
        for (let i = 0; i < 5; i++) localStorage.setItem('burst-' + ((n * 5 + i) % 20), round + ' ' + n + filler);
        localStorage.setItem('burst-last', round + ' ' + n);
        window.__stored = n;
        setTimeout(pass, 0);
      };
      pass();
    })()`;
    // The round and the last pass found, and whether that pass's values are all there.
    const readBack = `(() => {
      const [round, last] = (localStorage.getItem('burst-last') ?? ' 0').split(/ (?=\\d+$)/);
      const n = Number(last);
      const whole = [0, 1, 2, 3, 4].every((i) => localStorage.getItem('burst-' + ((n * 5 + i) % 20))?.startsWith(round + ' ' + n + 'x'));
      const goodbye = localStorage.getItem('burst-goodbye');
      return { setting: JSON.parse(localStorage.getItem('quorvel-settings') ?? '{}').state?.micDeviceId, round, last: n, whole, goodbye };
    })()`;

    const endings = [
      { ending: 'SIGTERM', end: async (shell: Shell) => expect(shell.process.kill('SIGTERM')).toBe(true) },
      { ending: 'Quit', end: async () => expect((await host.request({ cmd: 'click', label: 'Quit Quorvel' })).ok).toBe(true) },
    ];

    it.each(endings)('by $ending', async ({ ending, end }) => {
      let before: { round: string; stored: number } | undefined;
      const lost: string[] = [];
      for (const delay of [...delays, undefined]) {
        const shell = await launchShell({
          profile,
          env: { DBUS_SESSION_BUS_ADDRESS: bus.address, LANG: 'en_US.UTF-8', LANGUAGE: 'en' },
        });
        try {
          await shell.page.waitFor(appReady);
          if (before) {
            const found = await shell.page.evaluate<{ setting: string; round: string; last: number; whole: boolean; goodbye: string }>(readBack);
            const kept = found.setting === before.round && found.round === before.round && found.last >= before.stored && found.whole;
            if (!kept || found.goodbye !== before.round)
              lost.push(`${before.round} (${before.stored} passes stored): found ${JSON.stringify(found)}`);
          }
          if (delay === undefined) break;
          if (ending === 'Quit') await host.waitForItem();
          const round = `${ending} after ${delay} ms`;
          await shell.page.evaluate(startWriting(round));
          await new Promise((resolve) => setTimeout(resolve, delay));
          // Stored before the ending: the page had answered with it.
          before = { round, stored: await shell.page.evaluate<number>('window.__stored') };
          const exited = new Promise<number | null>((resolve) => shell.process.once('exit', (code) => resolve(code)));
          await end(shell);
          expect(await exited).toBe(0);
        } finally {
          await shell.stop();
        }
      }
      expect(lost).toEqual([]);
    }, 600_000);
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
