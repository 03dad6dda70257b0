// Screen capture in the real shell: the engine has no picker, so the shell
// grants the whole screen to the application's own page and to nobody else.
// No fake-UI flag: the grant is the shell's permission handler's own answer.
import { createServer, type Server } from 'node:http';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';

import { launchShell, type Shell } from './support/shell';

// Run in a page: asks for the screen and says what came back, stopping what it got.
const captureScript = `navigator.mediaDevices.getDisplayMedia({ video: true }).then(
  (stream) => {
    const tracks = stream.getVideoTracks().map((track) => {
      const { width, height } = track.getSettings();
      return { kind: track.kind, readyState: track.readyState, width, height };
    });
    stream.getTracks().forEach((track) => track.stop());
    return { granted: tracks };
  },
  (error) => ({ refused: error.name }))`;

describe('screen capture in the real shell', () => {
  let shell: Shell;
  let foreign: Server;
  let foreignPort = 0;

  beforeAll(async () => {
    foreign = createServer((_request, response) => {
      response.setHeader('content-type', 'text/html');
      response.end(`<!doctype html><title>foreign</title><script>
        ${captureScript}.then((outcome) => parent.postMessage({ foreignCapture: outcome }, '*'));
      </script>`);
    });
    await new Promise<void>((resolve) => foreign.listen(0, '127.0.0.1', resolve));
    foreignPort = (foreign.address() as { port: number }).port;
    shell = await launchShell();
    await shell.page.waitFor(`document.readyState === 'complete'`);
  });

  afterAll(async () => {
    await shell?.stop();
    await new Promise<void>((resolve) => foreign?.close(() => resolve()));
  });

  it('gives the application page a live video track of the display', async () => {
    const outcome = await shell.page.evaluate<{ granted?: Array<{ kind: string; readyState: string; width: number; height: number }> }>(captureScript);
    const screen = await shell.page.evaluate<{ width: number; height: number }>('({ width: screen.width, height: screen.height })');
    expect(outcome.granted).toHaveLength(1);
    expect(outcome.granted?.[0]).toMatchObject({ kind: 'video', readyState: 'live', width: screen.width, height: screen.height });
  });

  it('gives a page of another origin nothing', async () => {
    // The application's policy keeps foreign frames out altogether; let one in to ask.
    await shell.page.send('Page.setBypassCSP', { enabled: true });
    await shell.page.send('Page.reload');
    await shell.page.waitFor(`document.readyState === 'complete'`);
    const outcome = await shell.page.evaluate(`new Promise((resolve) => {
      addEventListener('message', (event) => { if (event.data && event.data.foreignCapture) resolve(event.data.foreignCapture); });
      const frame = document.createElement('iframe');
      frame.allow = 'display-capture';
      frame.src = 'http://127.0.0.1:${foreignPort}/';
      document.body.append(frame);
    })`);
    expect(outcome).toEqual({ refused: 'NotAllowedError' });
  });
});
