// Voice between the real shell and a Chromium page through the local media
// server: Alice in the shell (its engine's fake microphone plays 440 Hz) and Bob
// in Chromium (1000 Hz) join the same voice channel, and each side's remote
// audio carries the other's tone. Both send their microphones raw: the noise
// suppressor removes a steady tone as noise. The shell's build talks to
// http://127.0.0.1:5080, so the service takes that port.
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

import { fixtureCredentials, socialFixtureIds, startLocalService, type RunningService } from '@quorvel/local-service';
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { launchShell, portIsFree, type Shell } from './support/shell';
import { signInInShell } from './support/shellSignIn';
import { recordRemoteTracks, remoteTone, sendMicrophoneRaw, toneWav } from './support/tones';
import { buildAndServeClient, launchWithProfile, submitSignIn, type ServedClient } from './support/webClient';

const servicePort = 5080;
const { lobby } = socialFixtureIds.channels;
const tones = { alice: 440, bob: 1000 } as const;

const clickLobby = `(() => {
  const button = [...document.querySelectorAll('[role=button],button,a')].find((b) => b.textContent.includes('Lobby') && b.textContent.trim().length < 12);
  button?.click();
  return Boolean(button);
})()`;

type Tone = { frequency: number; level: number } | null;
// As close as the checks below want: the first moments of a stream can peak a bin off while the receiver's buffer settles.
const near = (tone: Tone, frequency: number) => tone !== null && tone.level > -70 && Math.abs(tone.frequency - frequency) < 5;

describe.runIf(await portIsFree(servicePort))('voice between the real shell and a browser', () => {
  let service: RunningService;
  let client: ServedClient;
  let shell: Shell;
  let browser: Awaited<ReturnType<typeof launchWithProfile>>;
  let page: Page;
  let scratch = '';

  beforeAll(async () => {
    service = await startLocalService({ port: servicePort, media: true });
    scratch = mkdtempSync(join(tmpdir(), 'quorvel-shell-tones-'));
    const aliceWav = join(scratch, 'alice.wav');
    const bobWav = join(scratch, 'bob.wav');
    writeFileSync(aliceWav, toneWav(tones.alice, 4));
    writeFileSync(bobWav, toneWav(tones.bob, 4));
    client = await buildAndServeClient(service.origin, { mode: 'e2e-media' });
    shell = await launchShell({
      env: {
        QTWEBENGINE_CHROMIUM_FLAGS: `--use-fake-device-for-media-stream --use-file-for-fake-audio-capture=${aliceWav} --autoplay-policy=no-user-gesture-required`,
      },
    });
    browser = await launchWithProfile({
      extraArgs: ['--use-fake-ui-for-media-stream', '--use-fake-device-for-media-stream', `--use-file-for-fake-audio-capture=${bobWav}`, '--autoplay-policy=no-user-gesture-required'],
    });
    await browser.context.addInitScript(recordRemoteTracks);
    page = browser.page;
  }, 180_000);

  afterAll(async () => {
    await browser?.close();
    await shell?.stop();
    await client?.close();
    await service?.stop();
    if (scratch) rmSync(scratch, { recursive: true, force: true });
  });

  it('carries the shell microphone to the browser and the browser microphone to the shell', async () => {
    // The shell's page keeps its remote tracks from its next load on.
    await shell.page.send('Page.enable');
    await shell.page.send('Page.addScriptToEvaluateOnNewDocument', { source: `(${recordRemoteTracks.toString()})()` });
    await shell.page.evaluate(`(${sendMicrophoneRaw.toString()})()`);
    await shell.page.evaluate('location.reload(), true');
    await signInInShell(shell, { identifier: 'alice', password: 'alice-password' });
    await shell.page.waitFor(clickLobby, { description: 'the Lobby voice channel', timeoutMs: 15_000 });

    await page.goto(client.origin);
    await page.evaluate(sendMicrophoneRaw);
    await page.reload();
    await submitSignIn(page, fixtureCredentials.bob);
    await page.getByRole('complementary', { name: 'Quorvel Lounge' }).getByRole('button', { name: 'Lobby' }).click();

    let browserHears: Tone = null;
    let shellHears: Tone = null;
    for (let tries = 0; tries < 40 && !(near(browserHears, tones.alice) && near(shellHears, tones.bob)); tries += 1) {
      browserHears = await page.evaluate(remoteTone);
      shellHears = await shell.page.evaluate<Tone>(`(${remoteTone.toString()})()`, { awaitPromise: true });
    }
    console.log(`browser hears ${JSON.stringify(browserHears)}, shell hears ${JSON.stringify(shellHears)}`);
    expect(browserHears?.frequency).toBeCloseTo(tones.alice, -1);
    expect(shellHears?.frequency).toBeCloseTo(tones.bob, -1);
    expect(service.media?.rooms.get(lobby)?.participants.size).toBe(2);
  });
});
