// The command channel between the page and the real shell: invocations and
// their answers, and tray choices made over D-Bus reaching the page's listeners.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';

import type { CdpPage } from './support/cdp';
import { launchShell, type Shell } from './support/shell';
import { startBus, TrayHost } from './support/trayHost';

// Listens in the page and collects what arrives under window.__received[event].
async function listenInPage(page: CdpPage, event: string) {
  return page.evaluate<number>(`(async () => {
    const q = window.__QUORVEL__;
    window.__received ??= {};
    const list = (window.__received[${JSON.stringify(event)}] = []);
    return q.invoke('plugin:event|listen', {
      event: ${JSON.stringify(event)},
      target: { kind: 'Any' },
      handler: q.transformCallback((message) => list.push(message)),
    });
  })()`);
}

describe('the command channel in the real shell', () => {
  let bus: Awaited<ReturnType<typeof startBus>>;
  let host: TrayHost;
  let shell: Shell;

  beforeAll(async () => {
    bus = await startBus();
    host = await TrayHost.start(bus.address);
    // A Turkish page, so the tray keeps the Turkish texts the choices below name.
    shell = await launchShell({ env: { DBUS_SESSION_BUS_ADDRESS: bus.address, LANG: 'tr_TR.UTF-8', LANGUAGE: 'tr' } });
    await shell.page.waitFor('window.__QUORVEL__ && window.__QUORVEL__.windowLabel', { description: 'the runtime' });
    // The application shell reports its own (signed-out) tray state when it mounts;
    // once the sign-in screen shows, that report is in and the test's own come after it.
    await shell.page.waitFor(`document.querySelector('.auth-layout') !== null`, { description: 'the sign-in screen' });
    await host.waitForItem();
  });

  afterAll(async () => {
    await shell?.stop();
    host?.stop();
    bus?.stop();
  });

  it('answers invocations, and the framework answers unknown and refused ones', async () => {
    const answers = await shell.page.evaluate(`(async () => {
      const q = window.__QUORVEL__;
      const settle = (p) => p.then((value) => ({ ok: value }), (error) => ({ error }));
      return {
        label: q.windowLabel,
        sync: await settle(q.invoke('sync_tray_menu_state', { isAuthenticated: false, presencePreference: 'online' })),
        unknown: await settle(q.invoke('no_such_command', {})),
        caseDiffers: await settle(q.invoke('Sync_tray_menu_state', {})),
        mistyped: await settle(q.invoke('sync_tray_menu_state', { isAuthenticated: 'yes', presencePreference: 'idle' })),
        refused: await settle(q.invoke('plugin:updater|check', {})),
      };
    })()`);
    expect(answers).toEqual({
      label: 'main',
      sync: { ok: null },
      unknown: { error: 'Command no_such_command not found' },
      caseDiffers: { error: 'Command Sync_tray_menu_state not found' },
      mistyped: {
        error: 'invalid args `isAuthenticated` for command `sync_tray_menu_state`: invalid type: string "yes", expected a boolean',
      },
      refused: { error: 'Command plugin:updater|check not allowed by ACL' },
    });
  });

  it('answers a message it cannot read, and outlives one nested too deep', async () => {
    // Past the runtime, whose JSON.stringify gives up long before such depths:
    // the QWebChannel message by which any page script can call post(text, attachments).
    await shell.page.evaluate(`(() => {
      const deep = '['.repeat(100000) + ']'.repeat(100000);
      // Numbered far from the channel's own calls, whose answers it matches by number.
      ['no_such_command', 'plugin:event|emit'].forEach((cmd, i) => {
        const text = '{"id":1,"cmd":"' + cmd + '","args":{"event":"deep","payload":' + deep + '}}';
        qt.webChannelTransport.send(JSON.stringify({ type: 6, object: 'bridge', method: 'post', args: [text, []], id: 1e9 + i }));
      });
      return true;
    })()`);
    const next = await shell.page.evaluate(
      `window.__QUORVEL__.invoke('sync_tray_menu_state', { isAuthenticated: false, presencePreference: 'online' })`,
    );
    expect(next).toBeNull();
    expect([shell.process.exitCode, shell.process.signalCode]).toEqual([null, null]);

    // A lone surrogate: JSON.stringify writes it as an escape no JSON parser accepts.
    const unreadable = await shell.page.evaluate<{ error?: string }>(`(async () => {
      const settle = (p) => p.then((value) => ({ ok: value }), (error) => ({ error }));
      return settle(window.__QUORVEL__.invoke('open_external_url', { url: 'https://example.com/a\\ud800b' }));
    })()`);
    expect(unreadable.error).toMatch(/^invalid message: the message is no valid JSON text/);
  });

  it('takes an id beyond what a page number holds for no id, never for another call', async () => {
    // What the shell sends back, read off the channel beneath the runtime.
    const answers = await shell.page.evaluate<unknown[]>(`new Promise((resolve) => {
      const transport = qt.webChannelTransport;
      const previous = transport.onmessage;
      const seen = [];
      transport.onmessage = (message) => {
        previous.call(transport, message);
        try {
          const m = JSON.parse(message.data);
          const text = m && m.type === 1 && Array.isArray(m.args) ? m.args[0] : null;
          const answer = typeof text === 'string' ? JSON.parse(text) : null;
          // The runtime's own calls are answered under small positive numbers.
          if (answer && ('unreadable' in answer || answer.reply < 0 || answer.reply > 2 ** 53)) seen.push(answer);
        } catch (_) { /* not an answer */ }
        if (seen.length > 0) {
          transport.onmessage = previous;
          resolve(seen);
        }
      };
      // 2^64-1, as a fuzzer sends it: read as a signed number it is -1.
      const text = '{"id":18446744073709551615,"cmd":"no_such_command","args":{}}';
      transport.send(JSON.stringify({ type: 6, object: 'bridge', method: 'post', args: [text, []], id: 1e9 + 7 }));
    })`);
    expect(answers).toEqual([{ unreadable: 'the message has no request number' }]);
    // The runtime's own calls are still answered by their numbers.
    expect(
      await shell.page.evaluate(`window.__QUORVEL__.invoke('sync_tray_menu_state', { isAuthenticated: false, presencePreference: 'online' })`),
    ).toBeNull();
  });

  it('delivers tray choices made over D-Bus to the page as quorvel://tray-action', async () => {
    await listenInPage(shell.page, 'quorvel://tray-action');
    // Signed in, the presence submenu and the log-out item are enabled.
    await shell.page.evaluate(
      `window.__QUORVEL__.invoke('sync_tray_menu_state', { isAuthenticated: true, presencePreference: 'online' })`,
    );

    const checkedItems = async () => {
      const menu = await host.request({ cmd: 'menu' });
      const flat: any[] = [];
      const walk = (entries: any[]) => entries.forEach((e) => (flat.push(e), walk(e.children ?? [])));
      walk(menu.menu ?? []);
      return flat.filter((e) => e['toggle-state'] === 1).map((e) => e.label);
    };
    const received = (count: number) =>
      shell.page.waitFor<any[]>(
        `window.__received['quorvel://tray-action'].length >= ${count} && window.__received['quorvel://tray-action']`,
        { description: `${count} tray action(s)` },
      );

    expect((await host.request({ cmd: 'click', label: 'Meşgul' })).ok).toBe(true);
    await received(1);
    // The shell moved the mark itself; only the chosen presence is checked.
    expect(await checkedItems()).toEqual(['Meşgul']);

    // The signed-out page applies the presence and reports its state again, which
    // disables the log-out item; report signed in once more before choosing it.
    const logoutEnabled = async () => {
      const menu = await host.request({ cmd: 'menu' });
      return (menu.menu ?? []).find((e: any) => e.label === 'Çıkış yap')?.enabled === true;
    };
    for (let i = 0; i < 20 && (await logoutEnabled()); i++) await new Promise((r) => setTimeout(r, 100));
    await shell.page.evaluate(
      `window.__QUORVEL__.invoke('sync_tray_menu_state', { isAuthenticated: true, presencePreference: 'dnd' })`,
    );
    expect(await logoutEnabled()).toBe(true);
    expect((await host.request({ cmd: 'click', label: 'Çıkış yap' })).ok).toBe(true);
    const actions = await received(2);
    expect(actions.map((m) => m.payload)).toEqual([
      { kind: 'setPresence', presence: 'dnd' },
      { kind: 'logout', presence: null },
    ]);
    expect(actions.every((m) => m.event === 'quorvel://tray-action')).toBe(true);
  });
});
