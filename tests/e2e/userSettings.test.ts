// The user settings inside the real shell, against the local service (the
// local build talks to http://127.0.0.1:5080): start at sign-in writes and
// removes the XDG autostart entry under the profile's config home, "check for
// updates" offers the service's test release, and the language switch turns
// the whole window Turkish, the tray's menu too. Each tab is photographed in
// both languages at 1280x800 and at the 900x600 minimum.
import { copyFileSync, existsSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

import { afterAll, beforeAll, describe, expect, it } from 'vitest';

import { fixtureCredentials, startLocalService, type RunningService } from '@quorvel/local-service';

import { eventually } from './support/eventually';
import { launchShell, portIsFree, shellBinary, type Shell } from './support/shell';
import { signInInShell } from './support/shellSignIn';
import { startBus, TrayHost } from './support/trayHost';
import { screenshotPath } from './support/webClient';

const servicePort = 5080;
const sizes = [
  [1280, 800],
  [900, 600],
] as const;
const tabLabels = {
  en: { profile: 'Profile', server: 'Server notifications', audio: 'Audio', app: 'Application' },
  tr: { profile: 'Profil', server: 'Sunucu bildirimleri', audio: 'Ses', app: 'Uygulama' },
} as const;

const trayLabels = {
  en: ['Show Quorvel', 'Change status', '  Online', '  Away', '  Do not disturb', '  Offline', 'Sign out', 'Quit Quorvel'],
  tr: ["Quorvel'i Göster", 'Durum değiştir', '  Çevrim içi', '  Dışarıda', '  Meşgul', '  Çevrim dışı', 'Çıkış yap', 'Uygulamayı kapat'],
};

// The language is chosen in the audio tab: the select that offers "system".
const chooseLanguage = (value: 'system' | 'en' | 'tr') => `(() => {
  const select = [...document.querySelectorAll('.modal-content select')].find((field) => [...field.options].some((option) => option.value === 'system'));
  Object.getOwnPropertyDescriptor(HTMLSelectElement.prototype, 'value').set.call(select, ${JSON.stringify(value)});
  select.dispatchEvent(new Event('change', { bubbles: true }));
})()`;

const clickButton = (text: string) => `(() => {
  const button = [...document.querySelectorAll('button')].find((entry) => entry.textContent.trim() === ${JSON.stringify(text)});
  if (!button) return false;
  button.click();
  return true;
})()`;

const switchState = (label: string) =>
  `(() => { const s = document.querySelector('.toggle-switch[aria-label=${JSON.stringify(label)}]'); return s ? { pressed: s.getAttribute('aria-pressed'), disabled: s.disabled } : null; })()`;

describe.runIf(await portIsFree(servicePort))('user settings inside the real shell', () => {
  let service: RunningService;
  let bus: Awaited<ReturnType<typeof startBus>>;
  let host: TrayHost;
  let shell: Shell;
  let binaryDir: string;
  let binary: string;

  beforeAll(async () => {
    service = await startLocalService({ port: servicePort });
    // A copy of the program: should an install ever run, it replaces the copy,
    // never the binary the other tests use.
    binaryDir = mkdtempSync(join(tmpdir(), 'quorvel-settings-e2e-'));
    binary = join(binaryDir, 'quorvel');
    copyFileSync(shellBinary(), binary);
    bus = await startBus();
    host = await TrayHost.start(bus.address);
    shell = await launchShell({ binary, env: { LANG: 'en_US.UTF-8', LANGUAGE: 'en', DBUS_SESSION_BUS_ADDRESS: bus.address } });
    await host.waitForItem();
    await signInInShell(shell, fixtureCredentials.alice);
    await shell.page.waitFor(`document.querySelector('.profile-card button[aria-label="Settings"]') !== null`, {
      description: 'the profile card',
      timeoutMs: 20_000,
    });
    // A server active, so the dialog offers its notification tab.
    await shell.page.waitFor(`document.querySelector('.server-dock-list .server-dock-button:not(.is-home)') !== null`, { description: 'the dock' });
    await shell.page.evaluate(`document.querySelector('.server-dock-list .server-dock-button:not(.is-home)').click()`);
    await shell.page.evaluate(`document.querySelector('.profile-card button[aria-label="Settings"]').click()`);
    await shell.page.waitFor(`document.querySelector('.settings-modal-shell') !== null`, { description: 'the settings dialog' });
  }, 90_000);

  afterAll(async () => {
    service?.updates.reset();
    await shell?.stop();
    host?.stop();
    bus?.stop();
    await service?.stop();
    if (binaryDir) rmSync(binaryDir, { recursive: true, force: true });
  });

  async function openTab(label: string) {
    expect(await shell.page.evaluate(`(() => {
      const button = [...document.querySelectorAll('.settings-nav-button')].find((entry) => entry.textContent.trim() === ${JSON.stringify(label)});
      if (!button) return false;
      button.click();
      return true;
    })()`)).toBe(true);
    await shell.page.waitFor(`document.querySelector('.settings-nav-button.is-active')?.textContent.trim() === ${JSON.stringify(label)}`, {
      description: `the ${label} tab`,
    });
  }

  async function photographTabs(language: 'en' | 'tr') {
    // Toasts of the steps before would cover the dialog; a click dismisses one.
    await shell.page.evaluate(`document.querySelectorAll('.toast-card').forEach((card) => card.click())`);
    for (const [tab, label] of Object.entries(tabLabels[language])) {
      await openTab(label);
      await shell.page.waitFor(`document.querySelector('.modal-content .settings-tab, .modal-content .audio-settings-tab') !== null`, { description: `the ${tab} tab's content` });
      for (const [width, height] of sizes) {
        await shell.page.send('Emulation.setDeviceMetricsOverride', { width, height, deviceScaleFactor: 1, mobile: false });
        await shell.page.evaluate('new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)))');
        const path = screenshotPath(`user-settings-${tab}-${language}-${width}x${height}`);
        writeFileSync(path, await shell.page.screenshot());
        console.log(`screenshot: ${path}`);
      }
      await shell.page.send('Emulation.clearDeviceMetricsOverride');
    }
  }

  const autostartDir = () => join(shell.profile.configHome, 'autostart');
  const autostartEntries = () => (existsSync(autostartDir()) ? readdirSync(autostartDir()).filter((name) => name.endsWith('.desktop')) : []);

  it('writes and removes the autostart entry from the start-at-sign-in switch', async () => {
    await openTab('Application');
    const label = 'Launch on system startup';
    await eventually(async () => (await shell.page.evaluate<{ disabled: boolean } | null>(switchState(label)))?.disabled === false, 'the loaded switch');
    expect(await shell.page.evaluate(switchState(label))).toEqual({ pressed: 'false', disabled: false });
    expect(autostartEntries()).toEqual([]);

    await shell.page.evaluate(`document.querySelector('.toggle-switch[aria-label="${label}"]').click()`);
    await eventually(async () => (await shell.page.evaluate<{ pressed: string } | null>(switchState(label)))?.pressed === 'true', 'the switch on');
    const [entry] = autostartEntries();
    expect(entry).toBeDefined();
    const text = readFileSync(join(autostartDir(), entry!), 'utf8');
    expect(text).toContain(`Exec="${binary}" --hidden`);

    await shell.page.evaluate(`document.querySelector('.toggle-switch[aria-label="${label}"]').click()`);
    await eventually(async () => (await shell.page.evaluate<{ pressed: string } | null>(switchState(label)))?.pressed === 'false', 'the switch off');
    expect(autostartEntries()).toEqual([]);
  });

  it('offers the local service\u2019s test release on "check for updates"', async () => {
    service.updates.set({ version: 'v0.2.0', notes: '  Faster start.  ', pubDate: '2025-03-01T18:30:15.250+03:00' });
    try {
      expect(await shell.page.evaluate(clickButton('Check for updates'))).toBe(true);
      await shell.page.waitFor(`document.body.innerText.includes('Update available: v0.2.0')`, { description: 'the offered update', timeoutMs: 20_000 });
      const row = await shell.page.evaluate<string>(`document.querySelector('.settings-update-row').innerText`);
      expect(row).toContain('Published on');
      expect(row).toContain('Faster start.');
      expect(await shell.page.evaluate(`[...document.querySelectorAll('button')].some((b) => b.textContent.trim() === 'Install v0.2.0' && !b.disabled)`)).toBe(true);
    } finally {
      // Never left offering a newer release: a later start-up gate would install it.
      service.updates.reset();
    }
  });

  it('names the tray\u2019s items in the page\u2019s language, and again after a switch', async () => {
    await expect.poll(() => host.labels(), { timeout: 15_000 }).toEqual(trayLabels.en);
    await openTab('Audio');
    await shell.page.evaluate(chooseLanguage('tr'));
    await shell.page.waitFor(`document.querySelector('.settings-nav-button.is-active')?.textContent.trim() === 'Ses'`, {
      description: 'the Turkish dialog',
    });
    await expect.poll(() => host.labels(), { timeout: 15_000 }).toEqual(trayLabels.tr);
    await shell.page.evaluate(chooseLanguage('system'));
    await shell.page.waitFor(`document.querySelector('.settings-nav-button.is-active')?.textContent.trim() === 'Audio'`, {
      description: 'the English dialog',
    });
    await expect.poll(() => host.labels(), { timeout: 15_000 }).toEqual(trayLabels.en);
  });

  it('turns the whole window Turkish from the language switch', async () => {
    await photographTabs('en');
    await openTab('Audio');
    await shell.page.evaluate(chooseLanguage('tr'));
    await shell.page.waitFor(`document.querySelector('.settings-nav-button.is-active')?.textContent.trim() === 'Ses'`, {
      description: 'the Turkish dialog',
    });
    // Outside the dialog too: the profile card's presence line and the workspace around it.
    const outside = await shell.page.evaluate<string>(`document.querySelector('.profile-presence-text').innerText`);
    expect(outside).toBe('Çevrim içi');
    expect(await shell.page.evaluate(`document.documentElement.lang`)).toBe('tr');
    await photographTabs('tr');
  }, 60_000);
});
