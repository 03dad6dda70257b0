// The five facilities and the window commands as the page reaches them in the
// real shell: on a private session bus with a stand-in notification server,
// the X display for the global shortcut, the profile's config folder for
// start at sign-in, and a second process for the hand-over of a deep link.
import { spawn, spawnSync, type ChildProcess } from 'node:child_process';
import { existsSync, readFileSync, realpathSync } from 'node:fs';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';

import type { CdpPage } from './support/cdp';
import { eventually } from './support/eventually';
import { mock, startBus, startNotificationServer } from './support/notificationBus';
import { launchShell, makeProfile, shellBinary, type Profile, type Shell } from './support/shell';

const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

function invoke<T = unknown>(page: CdpPage, cmd: string, args: Record<string, unknown> = {}): Promise<T> {
  return page.evaluate<T>(`window.__QUORVEL__.invoke(${JSON.stringify(cmd)}, ${JSON.stringify(args)})`);
}

// The rejection text of a command, or "resolved" when it did not reject.
function refusal(page: CdpPage, cmd: string, args: Record<string, unknown> = {}): Promise<string> {
  return page.evaluate<string>(
    `window.__QUORVEL__.invoke(${JSON.stringify(cmd)}, ${JSON.stringify(args)}).then(() => 'resolved', (e) => String(e))`,
  );
}

// Collects what a page callback channel receives under window.__inbox[name].
function channelExpression(name: string): string {
  return `(() => { window.__inbox ??= {}; const box = (window.__inbox[${JSON.stringify(name)}] = []);
    return new window.__QUORVEL__.Channel((m) => box.push(m)); })()`;
}

async function inbox<T = any>(page: CdpPage, name: string): Promise<T[]> {
  return page.evaluate<T[]>(`window.__inbox?.[${JSON.stringify(name)}] ?? []`);
}

const until = <T>(what: string, probe: () => Promise<T | undefined | false>, timeoutMs = 10_000) =>
  eventually(probe, what, { timeoutMs }) as Promise<T>;

// Closed, the window is hidden, or minimised where no tray host could bring it back.
async function concealed(page: CdpPage): Promise<boolean> {
  const visible = await invoke<boolean>(page, 'plugin:window|is_visible', { label: 'main' });
  return !visible || (await invoke<boolean>(page, 'plugin:window|is_minimized', { label: 'main' }));
}

async function shown(page: CdpPage): Promise<boolean> {
  return (
    (await invoke<boolean>(page, 'plugin:window|is_visible', { label: 'main' })) &&
    !(await invoke<boolean>(page, 'plugin:window|is_minimized', { label: 'main' }))
  );
}

function waitForExit(child: ChildProcess, ms: number): Promise<number | string> {
  return new Promise((resolve) => {
    const timer = setTimeout(() => resolve('still running'), ms);
    child.once('exit', (code, signal) => {
      clearTimeout(timer);
      resolve(code ?? String(signal));
    });
  });
}

function xdotool(...args: string[]): string {
  const run = spawnSync('xdotool', args, { encoding: 'utf8' });
  if (run.status !== 0) throw new Error(`xdotool ${args.join(' ')} failed: ${run.stderr}`);
  return run.stdout.trim();
}

describe('facilities in the real shell', () => {
  let bus: { address: string; process: ChildProcess };
  let server: ChildProcess;
  let profile: Profile;
  let shell: Shell;
  let page: CdpPage;
  const startLink = 'quorvel://invite/start-code';

  beforeAll(async () => {
    bus = await startBus();
    server = await startNotificationServer(bus.address);
    profile = makeProfile();
    shell = await launchShell({ profile, args: [startLink], env: { DBUS_SESSION_BUS_ADDRESS: bus.address } });
    page = shell.page;
    await page.waitFor('window.__QUORVEL__ && document.readyState === "complete"', { description: 'the runtime' });
  });

  afterAll(async () => {
    await shell?.stop();
    profile?.remove();
    server?.kill();
    bus?.process.kill();
  });

  it('answers the start link through get_current', async () => {
    expect(await invoke(page, 'plugin:deep-link|get_current')).toEqual([startLink]);
  });

  it('refuses commands outside the capability with the exact text', async () => {
    expect(await refusal(page, 'plugin:updater|check')).toBe('Command plugin:updater|check not allowed by ACL');
    expect(await refusal(page, 'plugin:window|set_title', { label: 'main', value: 'x' })).toBe(
      'Command plugin:window|set_title not allowed by ACL',
    );
    expect(await refusal(page, 'plugin:global-shortcut|unregister_all')).toBe(
      'Command plugin:global-shortcut|unregister_all not allowed by ACL',
    );
    expect(await refusal(page, 'plugin:window|inner_size', { label: 'main' })).toBe('Command plugin:window|inner_size not found');
  });

  it('posts a notification to the server and brings its action back to the listener', async () => {
    expect(await invoke(page, 'plugin:notification|is_permission_granted')).toBe(true);
    expect(await invoke(page, 'plugin:notification|request_permission')).toBe('granted');
    await invoke(page, 'plugin:notification|register_action_types', {
      types: [{ id: 'quorvel-notification-actions', actions: [{ id: 'open-notification', title: 'Aç', foreground: true }] }],
    });
    await page.evaluate(`window.__QUORVEL__.invoke('plugin:notification|register_listener',
      { event: 'actionPerformed', handler: ${channelExpression('actions')} })`);
    const extra = { kind: 'notification', notificationId: 'n-1', serverId: 's-1', channelId: 'c-1', messageId: 'm-1' };
    await invoke(page, 'plugin:notification|notify', {
      options: { title: 'Ada · Quorvel', body: '#general: <b>hi</b> & bye', autoCancel: true, extra, actionTypeId: 'quorvel-notification-actions' },
    });

    const notify = (mock(bus.address, 'calls') as [string, any[]][]).filter(([method]) => method === 'Notify');
    expect(notify).toHaveLength(1);
    const [appName, , , summary, body, actions] = notify[0]![1];
    expect(appName).toBe('Quorvel');
    expect(summary).toBe('Ada · Quorvel');
    expect(body).toBe('#general: &lt;b&gt;hi&lt;/b&gt; &amp; bye'); // the server reads markup
    expect(actions).toEqual(['default', '', 'open-notification', 'Aç']);

    mock(bus.address, 'emit', '1', 'open-notification');
    const heard = await until('the action', async () => (await inbox(page, 'actions'))[0]);
    expect(heard.actionId).toBe('open-notification');
    expect(heard.payload.extra).toEqual(extra);
  });

  it('reports presses and releases of a registered shortcut and stops after unregister', async () => {
    const shortcut = 'CommandOrControl+Alt+Shift+F9';
    await page.evaluate(`window.__QUORVEL__.invoke('plugin:global-shortcut|register',
      { shortcuts: [${JSON.stringify(shortcut)}], handler: ${channelExpression('ptt')} })`);
    expect(await invoke(page, 'plugin:global-shortcut|is_registered', { shortcut })).toBe(true);

    xdotool('keydown', 'ctrl+alt+shift+F9');
    await until('the press', async () => (await inbox(page, 'ptt')).length >= 1);
    xdotool('keyup', 'ctrl+alt+shift+F9');
    await until('the release', async () => (await inbox(page, 'ptt')).length >= 2);
    expect(await inbox(page, 'ptt')).toEqual([
      { shortcut, state: 'Pressed' },
      { shortcut, state: 'Released' },
    ]);

    await invoke(page, 'plugin:global-shortcut|unregister', { shortcuts: [shortcut] });
    expect(await invoke(page, 'plugin:global-shortcut|is_registered', { shortcut })).toBe(false);
    xdotool('key', 'ctrl+alt+shift+F9');
    await sleep(300);
    expect(await inbox(page, 'ptt')).toHaveLength(2);
  });

  it('writes and removes the sign-in entry that starts the program hidden', async () => {
    const entry = join(profile.configHome, 'autostart', 'com.vomo.quorvel.beta.desktop');
    expect(await invoke(page, 'plugin:autostart|is_enabled')).toBe(false);
    await invoke(page, 'plugin:autostart|enable');
    expect(await invoke(page, 'plugin:autostart|is_enabled')).toBe(true);
    const text = readFileSync(entry, 'utf8');
    expect(text).toContain(`Exec="${realpathSync(shellBinary())}" --hidden\n`);
    expect(text.startsWith('[Desktop Entry]\n')).toBe(true);
    await invoke(page, 'plugin:autostart|disable');
    expect(existsSync(entry)).toBe(false);
    expect(await invoke(page, 'plugin:autostart|is_enabled')).toBe(false);
  });

  it('changes the window with the window commands and tells the page its new size', async () => {
    const label = 'main';
    await page.evaluate(`window.__QUORVEL__.invoke('plugin:event|listen',
      { event: 'window://resized', target: { kind: 'Window', label: 'main' }, handler: ${channelExpression('resized')} })`);
    expect(await invoke(page, 'plugin:window|is_visible', { label })).toBe(true);
    const window = xdotool('search', '--pid', String(shell.process.pid), '--name', '^Quorvel$').split('\n')[0]!;
    xdotool('windowsize', window, '1100', '700');
    const resized = await until('the resize event', async () =>
      (await inbox(page, 'resized')).find((m) => m.payload.width === 1100 && m.payload.height === 700),
    );
    expect(resized.event).toBe('window://resized');

    await invoke(page, 'plugin:window|close', { label }); // the shell conceals the window instead
    await until('the window to go', () => concealed(page));
    await invoke(page, 'plugin:window|unminimize', { label });
    await invoke(page, 'plugin:window|show', { label });
    await invoke(page, 'plugin:window|set_focus', { label });
    await until('the window to come back', () => shown(page));

    await invoke(page, 'plugin:window|minimize', { label });
    expect(await invoke(page, 'plugin:window|is_minimized', { label })).toBe(true);
    await invoke(page, 'plugin:window|unminimize', { label });
    await invoke(page, 'plugin:window|show', { label });
    expect(await invoke(page, 'plugin:window|is_minimized', { label })).toBe(false);

    await invoke(page, 'plugin:window|toggle_maximize', { label });
    expect(await invoke(page, 'plugin:window|is_maximized', { label })).toBe(true);
    await invoke(page, 'plugin:window|toggle_maximize', { label });
    expect(await invoke(page, 'plugin:window|is_maximized', { label })).toBe(false);
    await invoke(page, 'plugin:window|request_user_attention', { label, value: { type: 'Informational' } });
    expect(typeof (await invoke(page, 'plugin:window|is_focused', { label }))).toBe('boolean');

  });

  it('takes a link from a second start, which exits 0, and shows the window', async () => {
    await page.evaluate(`window.__QUORVEL__.invoke('plugin:event|listen',
      { event: 'deep-link://new-url', target: { kind: 'Any' }, handler: ${channelExpression('links')} })`);
    await invoke(page, 'plugin:window|close', { label: 'main' });
    await until('the window to go', () => concealed(page));

    const second = spawn(shellBinary(), ['quorvel://auth?code=handed-over'], {
      env: {
        ...process.env,
        DBUS_SESSION_BUS_ADDRESS: bus.address,
        XDG_DATA_HOME: profile.dataHome,
        XDG_CACHE_HOME: profile.cacheHome,
        XDG_CONFIG_HOME: profile.configHome,
      },
      stdio: 'ignore',
    });
    expect(await waitForExit(second, 20_000)).toBe(0);
    const links = await until('the handed-over link', async () => (await inbox(page, 'links'))[0]);
    expect(links.payload).toEqual(['quorvel://auth?code=handed-over']);
    await until('the window to show', () => shown(page));
    // The start link stays what get_current answers.
    expect(await invoke(page, 'plugin:deep-link|get_current')).toEqual([startLink]);
  });
});
