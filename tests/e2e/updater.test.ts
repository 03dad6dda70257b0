// The update check as the page reaches it in the real shell: the local build's
// endpoint is the local service's origin (http://127.0.0.1:5080), whose update
// route offers a release signed with the test key.
import { copyFileSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';

import { startLocalService, type RunningService } from '@quorvel/local-service';

import { launchShell, portIsFree, shellBinary, type Shell } from './support/shell';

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
