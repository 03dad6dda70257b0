// The update check as the page reaches it in the real shell: the local build's
// endpoint is the local service's origin (http://127.0.0.1:5080), whose update
// route offers a release signed with the test key.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';

import { startLocalService, type RunningService } from '@quorvel/local-service';

import { launchShell, portIsFree, type Shell } from './support/shell';

const servicePort = 5080;

const free = await portIsFree(servicePort);
if (!free) console.warn(`[updater e2e] skipped: port ${servicePort} is taken, so the local service cannot start there`);

describe.runIf(free)('the update check inside the real shell', () => {
  let service: RunningService;
  let shell: Shell;

  beforeAll(async () => {
    service = await startLocalService({ port: servicePort });
    shell = await launchShell();
    await shell.page.waitFor('window.__QUORVEL__ && window.__QUORVEL__.windowLabel', { description: 'the runtime' });
  });

  afterAll(async () => {
    await shell?.stop();
    await service?.stop();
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
