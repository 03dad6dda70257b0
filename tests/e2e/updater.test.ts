// The update check as the page reaches it in the real shell: the local build's
// endpoint is the local service's origin (http://127.0.0.1:5080), whose update
// route offers a release signed with the test key.
import { execFileSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { copyFileSync, existsSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';

import { startLocalService, type RunningService } from '@quorvel/local-service';

import { CdpPage } from './support/cdp';
import { appOrigin, launchShell, portIsFree, shellBinary, type Shell } from './support/shell';

const servicePort = 5080;

const free = await portIsFree(servicePort);
if (!free) console.warn(`[updater e2e] skipped: port ${servicePort} is taken, so the local service cannot start there`);

describe.runIf(free)('the update check inside the real shell', () => {
  let service: RunningService;
  let shell: Shell;
  let binaryDir: string;

  beforeAll(async () => {
    service = await startLocalService({ port: servicePort });
    // A copy of the program: should an install ever run, it replaces the copy,
    // never the binary the other tests use.
    binaryDir = mkdtempSync(join(tmpdir(), 'quorvel-updater-e2e-'));
    const binary = join(binaryDir, 'quorvel');
    copyFileSync(shellBinary(), binary);
    shell = await launchShell({ binary });
    await shell.page.waitFor('window.__QUORVEL__ && window.__QUORVEL__.windowLabel', { description: 'the runtime' });
    // The start-up gate checks for updates by itself; only once it has let the
    // page through may the test offer a release, or the gate would install it.
    await shell.page.waitFor(`document.querySelector('.auth-layout') !== null`, { description: 'the sign-in screen' });
  });

  afterAll(async () => {
    await shell?.stop();
    await service?.stop();
    if (binaryDir) rmSync(binaryDir, { recursive: true, force: true });
  });

  const check = () =>
    shell.page.evaluate(`window.__QUORVEL__.invoke('check_for_app_update', {}).then((value) => ({ ok: value }), (error) => ({ error }))`);

  it('finds nothing while the service offers the running version', async () => {
    expect(await check()).toEqual({ ok: null });
  });

  it('returns the offered release as UpdateInfo', async () => {
    service.updates.set({ version: 'v0.2.0', notes: 'Yenilikler', pubDate: '2025-03-01T18:30:15.250+03:00' });
    expect(await check()).toEqual({
      ok: { version: '0.2.0', currentVersion: '0.1.5', notes: 'Yenilikler', pubDate: '2025-03-01 18:30:15.25 +03:00:00' },
    });
    // Never left offering a newer release: a later start-up gate would install it.
    service.updates.reset();
  });
});

const sha256 = (path: string) => createHash('sha256').update(readFileSync(path)).digest('hex');

/** A real click at the middle of the element, as a pointer gives it. */
async function click(page: CdpPage, selector: string): Promise<void> {
  const box = await page.waitFor<{ x: number; y: number }>(
    `(() => { const r = document.querySelector(${JSON.stringify(selector)})?.getBoundingClientRect();
       return r && r.width > 0 ? { x: r.x + r.width / 2, y: r.y + r.height / 2 } : null; })()`,
    { description: selector },
  );
  for (const type of ['mousePressed', 'mouseReleased']) {
    await page.send('Input.dispatchMouseEvent', { type, x: box.x, y: box.y, button: 'left', clickCount: 1 });
  }
}

describe.runIf(free)('a signed release that does not run, offered to the real shell', () => {
  let service: RunningService;
  let shell: Shell | undefined;
  let binaryDir: string;
  let binary: string;

  beforeAll(async () => {
    service = await startLocalService({ port: servicePort });
    binaryDir = mkdtempSync(join(tmpdir(), 'quorvel-updater-e2e-'));
    binary = join(binaryDir, 'quorvel');
    copyFileSync(shellBinary(), binary);
    // Counts the package downloads, which the request log leaves out.
    const handle = service.updates.handle.bind(service.updates);
    service.updates.handle = (res, method, path, origin) => {
      if (path.startsWith('/downloads/desktop/packages/')) fetched += 1;
      return handle(res, method, path, origin);
    };
  });

  afterAll(async () => {
    await shell?.stop();
    service?.updates.reset();
    await service?.stop();
    if (binaryDir) rmSync(binaryDir, { recursive: true, force: true });
  });

  let fetched = 0;
  const downloads = () => fetched;

  it('is how the program answers the probe an update makes: its version, at once and without a display', () => {
    const env = { ...process.env };
    delete env.DISPLAY;
    delete env.WAYLAND_DISPLAY;
    expect(execFileSync(binary, ['--version'], { env, timeout: 10_000 }).toString()).toBe('0.1.5\n');
  });

  it('is refused before it replaces anything, and the window goes on to the sign-in screen', async () => {
    const before = sha256(binary);
    // The program cut short, as `head -c 3000000` leaves it: a whole ELF header, then nothing that runs.
    const truncated = readFileSync(binary).subarray(0, 3_000_000);
    service.updates.set({ version: '0.2.0', packageBase64: truncated.toString('base64') });

    // The start-up gate finds the release and installs it at once.
    shell = await launchShell({ binary });
    // Retry shows only once the install has failed.
    await shell.page.waitFor(`document.querySelector('.startup-update-actions .primary-button') !== null`, {
      description: 'the failed install with Retry and Skip',
      timeoutMs: 60_000,
    });
    expect(downloads()).toBe(1);
    expect(sha256(binary)).toBe(before);
    expect(existsSync(join(binaryDir, '.quorvel.previous'))).toBe(false);
    const record = JSON.parse(readFileSync(join(binaryDir, '.quorvel.installed-release'), 'utf8'));
    expect(record.failed).toMatchObject({ version: '0.2.0', sha256: createHash('sha256').update(truncated).digest('hex') });
    expect([shell.process.exitCode, shell.process.signalCode]).toEqual([null, null]);

    await click(shell.page, '.startup-update-actions .ghost-button');
    await shell.page.waitFor(`document.querySelector('.auth-layout') !== null`, { description: 'the sign-in screen' });
    await shell.stop();
    shell = undefined;

    // The next start still runs the old program, and the release is not fetched again.
    shell = await launchShell({ binary });
    await shell.page.waitFor(`document.querySelector('.auth-layout') !== null`, {
      description: 'the sign-in screen',
      timeoutMs: 30_000,
    });
    expect(downloads()).toBe(1);
    expect(sha256(binary)).toBe(before);
    await shell.stop();
    shell = undefined;
  }, 180_000);

  // What an update watches for: the program says it started, that its page
  // painted its first screen (a hidden window: loaded it), and only some
  // seconds later that it is healthy.
  it.each([
    { start: 'shown', args: [] },
    { start: 'hidden', args: ['--hidden'] },
  ])('tells whoever watches its start ($start) when it has started, painted and become healthy', async ({ args }) => {
    shell = await launchShell({ binary, args, startedChannel: true });
    const running = shell;
    await running.page.waitFor(`document.querySelector('.auth-layout') !== null`, { description: 'the sign-in screen' });
    await expect.poll(() => running.words(), { timeout: 60_000, interval: 200 }).toBe('1PH');
    await shell.stop();
    shell = undefined;
  }, 120_000);

  // A page whose render process dies before the program is healthy: it never
  // says so, and ends with a failure at once, the old process's cue to roll back.
  it('never says it is healthy once its page has crashed, and ends with a failure', async () => {
    shell = await launchShell({ binary, startedChannel: true });
    const running = shell;
    await expect.poll(() => running.words(), { timeout: 60_000, interval: 200 }).toBe('1P');
    // The crash takes the socket's page with it: no answer comes.
    void running.page.send('Page.crash').catch(() => undefined);
    await expect.poll(() => running.process.exitCode, { timeout: 30_000, interval: 200 }).toBe(101);
    expect(running.words()).toBe('1P');
    expect(running.output()).toContain('render process ended before the updated program was healthy');
    await shell.stop();
    shell = undefined;
  }, 120_000);

  // The update tests' stand-in program, built beside the shell: it answers the
  // probe with the version in its last line, and these copies crash once
  // started: before they say so, and a second after (the window shown, the
  // engine or the page then bringing it down), or a second after saying at
  // once that they are healthy, which ends no hand-over.
  const standIn = join(dirname(shellBinary()), '../tests/updater/updater_stand_in');
  const crashes = [
    { version: '0.2.1', behaviour: 'crash', cause: 'it ended with signal 11' },
    { version: '0.2.2', behaviour: 'crash-after-started', cause: 'it ended with signal 11 after its window showed' },
    { version: '0.2.3', behaviour: 'healthy-at-once', cause: 'it said "H" out of turn before it had started' },
  ];

  it.runIf(existsSync(standIn)).each(crashes)(
    'that starts and crashes ($behaviour) is rolled back, and the old program starts again on the sign-in screen',
    async ({ version, behaviour, cause }) => {
      const before = sha256(binary);
      const crashing = Buffer.concat([readFileSync(standIn), Buffer.from(`\nstand-in ${version} ${behaviour}\n`)]);
      service.updates.set({ version, packageBase64: crashing.toString('base64') });
      const fetchedBefore = downloads();
      // What an install cut short leaves beside the program: the next start removes it.
      const staged = join(binaryDir, '.quorvel-Xk3q9Z');
      copyFileSync(binary, staged);

      shell = await launchShell({ binary });
      const running = shell;
      // The gate installs it: the probe passes, the program is replaced and
      // started, dies before it is healthy, and the old process puts itself back.
      await expect
        .poll(() => running.output(), { timeout: 60_000, interval: 200 })
        .toMatch(new RegExp(`the updated program could not be started: ${cause}; the previous program was put back`));
      expect(sha256(binary)).toBe(before);
      expect(existsSync(join(binaryDir, '.quorvel.previous'))).toBe(false);
      expect(existsSync(staged)).toBe(false);
      const record = JSON.parse(readFileSync(join(binaryDir, '.quorvel.installed-release'), 'utf8'));
      expect(record.failed).toMatchObject({ version, sha256: createHash('sha256').update(crashing).digest('hex') });

      // The old program took the same process's place; its window comes back and
      // its gate does not fetch the failed release again.
      await running.page.close();
      const page = await CdpPage.connect(running.debugPort, { timeoutMs: 60_000, urlPrefix: appOrigin });
      try {
        await page.waitFor(`document.querySelector('.auth-layout') !== null`, { description: 'the sign-in screen', timeoutMs: 30_000 });
        expect(downloads()).toBe(fetchedBefore + 1);
        expect([running.process.exitCode, running.process.signalCode]).toEqual([null, null]);
      } finally {
        await page.close();
      }
      await shell.stop();
      shell = undefined;
    },
    180_000,
  );
});
