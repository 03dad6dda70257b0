// The microphone in the real shell: a voice session on the e2e build's fake
// media server, with the capture made through the engine's getUserMedia (fake
// capture devices stand in for hardware; the permission is the shell's own
// grant, never the engine's auto-accept flag). Holding the push-to-talk key on
// the display turns the microphone on, letting go turns it off; a document of
// another origin inside the window gets no microphone. (Which origins the
// shell's handler grants is tested case by case in tests/shell.)
import { spawnSync } from 'node:child_process';
import { existsSync } from 'node:fs';
import { join } from 'node:path';

import { afterAll, beforeAll, describe, expect, it } from 'vitest';

import { fixtureCredentials, socialFixtureIds, startLocalService, type RunningService } from '@quorvel/local-service';

import { appOrigin, launchShell, portIsFree, repoRoot, shellBinary, type Shell } from './support/shell';
import { submitShellSignIn, waitForSignInForm } from './support/shellSignIn';

const servicePort = 5080;
const { lobby } = socialFixtureIds.channels;
const shortcut = 'CommandOrControl+Alt+Shift+F8';
const keys = 'ctrl+alt+shift+F8';

/** The shell around the e2e-mode web client: beside the real one, built by `--target quorvel-e2e`. */
function e2eBinary(): string {
  if (process.env.QUORVEL_E2E_BINARY) return process.env.QUORVEL_E2E_BINARY;
  const beside = join(shellBinary(), '..', 'quorvel-e2e');
  return existsSync(beside) ? beside : join(repoRoot, 'build/src/quorvel-e2e');
}

function xdotool(...args: string[]): void {
  const run = spawnSync('xdotool', args, { encoding: 'utf8' });
  if (run.status !== 0) throw new Error(`xdotool ${args.join(' ')} failed: ${run.stderr}`);
}

interface MicrophoneState {
  enabled: boolean | null;
  muted: boolean;
  pushToTalkPressed: boolean;
}

describe.runIf((await portIsFree(servicePort)) && existsSync(e2eBinary()))('the microphone in the real shell', () => {
  let service: RunningService;
  let shell: Shell;

  const microphone = () => shell.page.evaluate<MicrophoneState>('window.__voiceProbe.microphoneState()');
  const waitForMicrophone = (wanted: Partial<MicrophoneState>, description: string) =>
    shell.page.waitFor(
      `(() => { const s = window.__voiceProbe.microphoneState(), w = ${JSON.stringify(wanted)};
        return Object.keys(w).every((k) => s[k] === w[k]); })()`,
      { description, timeoutMs: 10_000 },
    );

  beforeAll(async () => {
    service = await startLocalService({ port: servicePort });
    shell = await launchShell({ binary: e2eBinary(), env: { QTWEBENGINE_CHROMIUM_FLAGS: '--use-fake-device-for-media-stream' } });
    await waitForSignInForm(shell);
    // Push-to-talk on a key no desktop uses, chosen before the page starts.
    await shell.page.evaluate(`(() => {
      const stored = JSON.parse(localStorage.getItem('quorvel-settings') ?? '{"state":{},"version":0}');
      Object.assign(stored.state, { voiceActivationMode: 'push-to-talk', pushToTalkShortcut: ${JSON.stringify(shortcut)} });
      localStorage.setItem('quorvel-settings', JSON.stringify(stored));
      location.reload();
    })()`);
    await shell.page.waitFor(`document.readyState === 'complete' && document.querySelector('.auth-layout form input[type=password]') !== null`, {
      description: 'the sign-in form again',
      timeoutMs: 30_000,
    });
  });

  afterAll(async () => {
    await shell?.stop();
    await service?.stop();
  });

  it('joins a voice channel with the shell-granted microphone, and push-to-talk opens and closes it', async () => {
    await submitShellSignIn(shell, fixtureCredentials.alice);
    await shell.page.waitFor(
      `(() => { const b = [...document.querySelectorAll('button')].find((b) => /^\\W*Lobby\\d*$/.test(b.textContent.trim())); b?.click(); return Boolean(b); })()`,
      { description: 'the Lobby voice channel in the sidebar', timeoutMs: 15_000 },
    );
    await shell.page.waitFor(
      `(() => { const v = window.__voiceProbe.voice(); return v.activeChannelId === ${JSON.stringify(lobby)} && !v.connecting && v.microphone.published === 1; })()`,
      { description: 'the voice session with a published microphone', timeoutMs: 15_000 },
    );
    // The capture went through the engine and its permission check, not the silent stand-in.
    expect(await shell.page.evaluate('window.__voiceProbe.captureSources()')).toEqual(['microphone']);
    expect(await shell.page.evaluate(`window.__voiceProbe.voice().microphone.live`)).toBe(true);
    await shell.page.waitFor(`__QUORVEL__.invoke('plugin:global-shortcut|is_registered', { shortcut: ${JSON.stringify(shortcut)} })`, {
      description: 'the push-to-talk shortcut registered',
      timeoutMs: 15_000,
    });
    expect(await microphone()).toEqual({ enabled: false, muted: true, pushToTalkPressed: false });

    xdotool('keydown', keys);
    await waitForMicrophone({ enabled: true, muted: false, pushToTalkPressed: true }, 'the microphone on while the key is held');
    xdotool('keyup', keys);
    await waitForMicrophone({ enabled: false, muted: true, pushToTalkPressed: false }, 'the microphone off after the release');

    xdotool('key', keys);
    await waitForMicrophone({ enabled: false, pushToTalkPressed: false }, 'the microphone off after a short press');
  });

  it('sends the microphone through the noise suppressor, which the engine runs, and after a reload never sends silence', async () => {
    // Suppression is on by default: the worklet loaded from the embedded store and RNNoise answers its frames.
    await shell.page.waitFor('window.__voiceProbe.noiseContextState() === "running" && window.__voiceProbe.timeNoiseFrames()', {
      description: 'the noise suppressor running',
    });
    await shell.page.waitFor('window.__voiceProbe.noiseFrames().durations.length >= 20', { description: 'frames denoised on the page' });
    const sendsCapture = () => shell.page.evaluate<boolean>('window.__voiceProbe.sendsCapture()');
    expect(await shell.page.evaluate('window.__voiceProbe.sentTrack().readyState')).toBe('live');
    expect(await sendsCapture()).toBe(false); // the graph's output, not the capture itself

    // A reload resumes the session without a user gesture: a context that cannot start must fall back to the raw capture.
    await shell.page.evaluate('location.reload()');
    await shell.page.waitFor(
      `(() => { const v = window.__voiceProbe?.voice(); return v && v.activeChannelId === ${JSON.stringify(lobby)} && !v.connecting && v.microphone.published === 1; })()`,
      { description: 'the voice session resumed after the reload', timeoutMs: 20_000 },
    );
    await shell.page.waitFor('window.__voiceProbe.sentTrack()?.readyState === "live"', { description: 'a live sent track' });
    expect(await shell.page.evaluate('window.__voiceProbe.captureSources()')).toEqual(['microphone']);
    // Either the suppressor's context runs, or the capture itself is sent: never a silent graph.
    const state = await shell.page.evaluate<string | null>('window.__voiceProbe.noiseContextState()');
    expect(state === 'running' ? !(await sendsCapture()) : await sendsCapture()).toBe(true);
  });

  it('grants the microphone to the application origin only', async () => {
    // The page's policy admits no frames of other origins; lift it for this probe only.
    await shell.page.send('Page.setBypassCSP', { enabled: true });
    const own = `${appOrigin}/favicon.svg`;
    await shell.page.evaluate(`Promise.all(${JSON.stringify([
      ['own', own, ''],
      // A sandbox gives the same document an origin of its own, which is not the application's.
      ['sandboxed', own, 'allow-scripts'],
      ['service', `http://127.0.0.1:${servicePort}/api/health`, ''],
    ])}.map(([name, src, sandbox]) => new Promise((done) => {
      const frame = Object.assign(document.createElement('iframe'), { name, src, allow: 'microphone *', onload: done });
      if (sandbox) frame.setAttribute('sandbox', sandbox);
      document.body.append(frame);
    }))).then(() => true)`);
    const { frameTree } = await shell.page.send<{ frameTree: { childFrames?: { frame: { id: string; name?: string; securityOrigin: string; url: string } }[] } }>(
      'Page.getFrameTree',
    );
    const frames = Object.fromEntries((frameTree.childFrames ?? []).map(({ frame }) => [frame.name, frame]));
    const captureIn = async (frameId: string) => {
      const { executionContextId } = await shell.page.send<{ executionContextId: number }>('Page.createIsolatedWorld', { frameId, worldName: 'probe' });
      const result = await shell.page.send<{ result: { value: unknown }; exceptionDetails?: unknown }>('Runtime.evaluate', {
        contextId: executionContextId,
        awaitPromise: true,
        returnByValue: true,
        expression: `navigator.mediaDevices ? navigator.mediaDevices.getUserMedia({ audio: true }).then(
          (stream) => { stream.getTracks().forEach((t) => t.stop()); return 'granted'; },
          (error) => error.name) : 'no mediaDevices'`,
      });
      return result.result?.value ?? result.exceptionDetails;
    };
    expect(frames.own).toMatchObject({ securityOrigin: appOrigin });
    expect(await captureIn(frames.own!.id)).toBe('granted');
    // Another origin inside the window: the sandboxed document is refused...
    expect(await captureIn(frames.sandboxed!.id)).not.toBe('granted');
    // ...and a page of the service's origin never loads: the shell keeps every frame on its own origin.
    expect(frames.service).toMatchObject({ unreachableUrl: `http://127.0.0.1:${servicePort}/api/health` });
    expect(await captureIn(frames.service!.id)).not.toBe('granted');
    await shell.page.send('Page.setBypassCSP', { enabled: false });
  });
});
