// The microphone of the application's own page is granted by the shell without
// a prompt; what the shell does not grant is refused, never left hanging. Fake
// capture devices stand in for hardware; the permission path is the real one.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';

import { launchShell, type Shell } from './support/shell';

describe('media permissions in the real shell', () => {
  let shell: Shell;

  beforeAll(async () => {
    shell = await launchShell({ env: { QTWEBENGINE_CHROMIUM_FLAGS: '--use-fake-device-for-media-stream' } });
    await shell.page.waitFor(`document.readyState === 'complete'`);
  });

  afterAll(async () => {
    await shell?.stop();
  });

  const capture = (constraints: object) =>
    shell.page.evaluate(`navigator.mediaDevices.getUserMedia(${JSON.stringify(constraints)}).then(
      (stream) => { const kinds = stream.getTracks().map((t) => t.kind); stream.getTracks().forEach((t) => t.stop()); return { granted: kinds }; },
      (error) => ({ refused: error.name }))`);

  it('grants the microphone to its own page', async () => {
    expect(await capture({ audio: true })).toEqual({ granted: ['audio'] });
  });

  it('refuses the camera, which nothing grants', async () => {
    expect(await capture({ video: true })).toEqual({ refused: 'NotAllowedError' });
  });
});
