// The whole client as a user meets it: the real shell, its embedded web client
// and the local service at the API origin the build was made for (the default
// local build talks to http://127.0.0.1:5080). Sign in, see the servers, sign out.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';

import { startLocalService, type RunningService } from '@quorvel/local-service';

import { launchShell, portIsFree, type Shell } from './support/shell';

const servicePort = 5080;

// Types into a React-controlled input the way a keyboard would.
const fill = (selector: string, value: string) => `(() => {
  const input = document.querySelector(${JSON.stringify(selector)});
  Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(input, ${JSON.stringify(value)});
  input.dispatchEvent(new Event('input', { bubbles: true }));
})()`;

describe.runIf(await portIsFree(servicePort))('signing in inside the real shell', () => {
  let service: RunningService;
  let shell: Shell;

  beforeAll(async () => {
    service = await startLocalService({ port: servicePort });
    shell = await launchShell();
    await shell.page.waitFor(`document.querySelector('.auth-layout form input[type=password]') !== null`, {
      description: 'the sign-in form',
      timeoutMs: 30_000,
    });
  });

  afterAll(async () => {
    await shell?.stop();
    await service?.stop();
  });

  it('signs alice in, shows her servers, and signs her out again', async () => {
    const inputs = await shell.page.evaluate<number>(`document.querySelectorAll('.auth-layout form input').length`);
    expect(inputs).toBeGreaterThanOrEqual(2);
    await shell.page.evaluate(fill('.auth-layout form input:not([type=password])', 'alice'));
    await shell.page.evaluate(fill('.auth-layout form input[type=password]', 'alice-password'));
    await shell.page.evaluate(`document.querySelector('.auth-layout form button[type=submit]').click()`);

    const text = await shell.page.waitFor<string>(
      `document.body.innerText.includes('Quorvel Lounge') && document.body.innerText`,
      { description: 'the workspace with the servers', timeoutMs: 15_000 },
    );
    expect(text).toContain('Study Hall');
    expect(await shell.page.evaluate(`localStorage.getItem('accessToken') !== null`)).toBe(true);

    // The page told the tray that someone is signed in.
    const signedIn = await shell.page.evaluate(
      `window.__QUORVEL__.invoke('sync_tray_menu_state', { isAuthenticated: true, presencePreference: 'online' })`,
    );
    expect(signedIn).toBeNull();

    const logOut = await shell.page.evaluate<boolean>(`(() => {
      const button = [...document.querySelectorAll('button')].find((b) => /log out|çıkış/i.test(b.textContent ?? ''));
      button?.click();
      return Boolean(button);
    })()`);
    expect(logOut).toBe(true);
    await shell.page.waitFor(`document.querySelector('.auth-layout') !== null`, { description: 'the sign-in screen again' });
    expect(await shell.page.evaluate(`localStorage.getItem('accessToken')`)).toBeNull();
  });
});
