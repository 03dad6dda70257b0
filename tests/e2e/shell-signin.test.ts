// The whole client as a user meets it: the real shell, its embedded web client
// and the local service at the API origin the build was made for (the default
// local build talks to http://127.0.0.1:5080). Sign in, reach the workspace on
// the first server with the hub connected, move home and back, sign out. The
// test writes screenshots of the workspace (English and Turkish, at the window's
// size and at the 900 x 600 minimum) for a person to look at.
import { mkdirSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';

import { afterAll, beforeAll, describe, expect, it } from 'vitest';

import { fixtureIds, groupName, startLocalService, type RunningService } from '@quorvel/local-service';

import { eventually } from './support/eventually';
import { launchShell, portIsFree, repoRoot, type Shell } from './support/shell';
import { submitShellSignIn, waitForSignInForm } from './support/shellSignIn';

const servicePort = 5080;
const { alice } = fixtureIds.users;
const { lounge } = fixtureIds.servers;

// Clicks the button whose text or label is the given one; false when there is none.
const click = (name: string) => `(() => {
  const wanted = ${JSON.stringify(name)};
  const button = [...document.querySelectorAll('button')].find(
    // A name may go on with a count ("Quorvel home space, 9 unread").
    (b) => b.textContent.trim() === wanted || b.getAttribute('aria-label') === wanted || (b.getAttribute('aria-label') ?? '').startsWith(wanted + ',') || b.title === wanted,
  );
  button?.click();
  return Boolean(button);
})()`;

const heading = (text: string) => `[...document.querySelectorAll('.workspace-center h2')].some((h) => h.textContent.trim() === ${JSON.stringify(text)})`;

describe.runIf(await portIsFree(servicePort))('signing in inside the real shell', () => {
  let service: RunningService;
  let shell: Shell;

  const hubTiming = { timeoutMs: 10_000, intervalMs: 50 };
  const openConnections = () => service.hub.connectionList({ userId: alice }).filter((connection) => connection.open);

  async function shoot(name: string) {
    await shell.page.evaluate('document.fonts.ready.then(() => true)');
    for (const [width, height] of [
      [1280, 800],
      [900, 600],
    ] as const) {
      await shell.page.send('Emulation.setDeviceMetricsOverride', { width, height, deviceScaleFactor: 1, mobile: false });
      // Let the page lay itself out at the new size.
      await shell.page.evaluate('new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(() => done(true))))');
      const path = join(repoRoot, '.test-results', 'screenshots', `shell-${name}-${width}x${height}.png`);
      mkdirSync(dirname(path), { recursive: true });
      writeFileSync(path, await shell.page.screenshot());
      console.log(`screenshot: ${path}`);
      const overflow = await shell.page.evaluate<number>(
        `(() => { const s = document.querySelector('.app-stage'); return s ? s.scrollHeight - s.clientHeight + s.scrollWidth - s.clientWidth : -1; })()`,
      );
      expect(overflow, `${name} at ${width}x${height} overflows`).toBe(0);
    }
    await shell.page.send('Emulation.clearDeviceMetricsOverride');
  }

  beforeAll(async () => {
    service = await startLocalService({ port: servicePort });
    shell = await launchShell();
    await waitForSignInForm(shell);
  });

  afterAll(async () => {
    await shell?.stop();
    await service?.stop();
  });

  it('signs alice in to the workspace on her first server, moves around, and signs her out again', async () => {
    const inputs = await shell.page.evaluate<number>(`document.querySelectorAll('.auth-layout form input').length`);
    expect(inputs).toBeGreaterThanOrEqual(2);
    await submitShellSignIn(shell, { identifier: 'alice', password: 'alice-password' });

    // The first server is open on its first text channel, the first one its sidebar shows, and the hub follows it.
    await shell.page.waitFor(heading('welcome'), { description: 'the workspace on #welcome', timeoutMs: 15_000 });
    expect(await shell.page.evaluate<string>(`document.querySelector('.channel-tree .channel-item-name')?.textContent ?? ''`)).toBe('welcome');
    const dock = await shell.page.evaluate<Array<[string, string | null]>>(
      `[...document.querySelectorAll('.workspace-bottom-rail nav button')].map((b) => [b.title, b.getAttribute('aria-pressed')])`,
    );
    expect(dock).toEqual([
      ['Quorvel', 'false'],
      ['Quorvel Lounge', 'true'],
      ['Study Hall', 'false'],
      ['Create or join a server', null],
    ]);
    await eventually(() => openConnections().some((connection) => connection.groups.includes(groupName.server(lounge))), 'the hub in the server group', hubTiming);
    expect(await shell.page.evaluate(`localStorage.getItem('accessToken') !== null`)).toBe(true);
    // The composer's buttons draw in the app's face, not the engine's serif default.
    const fonts = await shell.page.evaluate<[string, string]>(
      `[getComputedStyle(document.querySelector('.composer-tool-button')).fontFamily, getComputedStyle(document.body).fontFamily]`,
    );
    expect(fonts[0]).toBe(fonts[1]);
    expect(fonts[0]).toMatch(/Inter|Manrope/);
    await shoot('workspace-en');

    // The page told the tray that someone is signed in.
    const signedIn = await shell.page.evaluate(
      `window.__QUORVEL__.invoke('sync_tray_menu_state', { isAuthenticated: true, presencePreference: 'online' })`,
    );
    expect(signedIn).toBeNull();

    expect(await shell.page.evaluate(click('Quorvel home space'))).toBe(true);
    await shell.page.waitFor(`document.body.innerText.includes('Weekend plans')`, { description: 'the friends workspace' });
    expect(await shell.page.evaluate(click('Study Hall'))).toBe(true);
    await shell.page.waitFor(heading('homework'), { description: 'the second server' });
    expect(await shell.page.evaluate(click('Quorvel Lounge'))).toBe(true);
    await shell.page.waitFor(heading('welcome'), { description: 'the first server again' });

    // In Turkish after a reload: the session and the workspace come back.
    await shell.page.evaluate(`(() => {
      const stored = JSON.parse(localStorage.getItem('quorvel-settings') ?? '{"state":{},"version":0}');
      stored.state.localePreference = 'tr';
      localStorage.setItem('quorvel-settings', JSON.stringify(stored));
      location.reload();
      return true;
    })()`);
    const homeInTurkish = `[...document.querySelectorAll('button')].some((b) => (b.getAttribute('aria-label') ?? '').startsWith('Quorvel ana alanı') || b.title === 'Quorvel ana alanı')`;
    await shell.page.waitFor(`document.documentElement.lang === 'tr' && ${homeInTurkish} && ${heading('welcome')}`, {
      description: 'the workspace in Turkish',
      timeoutMs: 15_000,
    });
    await shoot('workspace-tr');
    expect(await shell.page.evaluate(click('Quorvel ana alanı'))).toBe(true);
    await shell.page.waitFor(`document.body.innerText.includes('Arkadaşlar'.toLocaleUpperCase('tr')) || document.body.innerText.includes('Arkadaşlar')`, {
      description: 'the friends workspace in Turkish',
    });
    await shoot('home-tr');

    // The profile card's log-out button, in Turkish.
    const logOut = await shell.page.evaluate<boolean>(click('Çıkış yap'));
    expect(logOut).toBe(true);
    await shell.page.waitFor(`document.querySelector('.auth-layout') !== null`, { description: 'the sign-in screen again' });
    expect(await shell.page.evaluate(`localStorage.getItem('accessToken')`)).toBeNull();
    await eventually(() => openConnections().length === 0, 'the hub connection to close', hubTiming);
  });
});
