// A private session bus and the test's tray host on it (tests/gui/sni_host.py),
// so the shell's StatusNotifierItem and its exported menu can be read and used.
import { spawn, type ChildProcess } from 'node:child_process';
import { join } from 'node:path';
import { createInterface } from 'node:readline';

import { repoRoot } from './shell';

/** A private session bus, so the test's tray host is the only one the shell sees. */
export async function startBus(): Promise<{ address: string; stop(): void }> {
  const daemon = spawn('dbus-daemon', ['--session', '--nofork', '--print-address=1'], { stdio: ['ignore', 'pipe', 'ignore'] });
  const address = await new Promise<string>((resolve, reject) => {
    daemon.once('error', reject);
    daemon.stdout!.once('data', (chunk) => resolve(String(chunk).trim()));
  });
  return { address, stop: () => daemon.kill() };
}

/** The test StatusNotifierWatcher and host: one JSON request per line. */
export class TrayHost {
  private answers: ((line: string) => void)[] = [];
  private constructor(private readonly child: ChildProcess) {
    createInterface({ input: child.stdout! }).on('line', (line) => this.answers.shift()?.(line));
  }

  static async start(busAddress: string): Promise<TrayHost> {
    const child = spawn('/usr/bin/python3', [join(repoRoot, 'tests/gui/sni_host.py')], {
      env: { ...process.env, DBUS_SESSION_BUS_ADDRESS: busAddress },
      stdio: ['pipe', 'pipe', 'inherit'],
    });
    const host = new TrayHost(child);
    await new Promise<void>((resolve) => host.answers.push(() => resolve()));  // "ready"
    return host;
  }

  async request(payload: object): Promise<any> {
    const line = new Promise<string>((resolve) => this.answers.push(resolve));
    this.child.stdin!.write(JSON.stringify(payload) + '\n');
    return JSON.parse(await line);
  }

  /** Waits until an item has registered (the shell builds its tray in its set-up step). */
  async waitForItem(): Promise<void> {
    for (let i = 0; i < 100 && (await this.request({ cmd: 'items' })).items.length === 0; i++) {
      await new Promise((resolve) => setTimeout(resolve, 100));
    }
  }

  /** The menu's labels depth first, submenu entries indented, separators left out. */
  async labels(): Promise<string[]> {
    const menu = await this.request({ cmd: 'menu' });
    const rows: string[] = [];
    const walk = (entries: any[], indent: string) =>
      entries.forEach((e) => {
        if (e.type !== 'separator') rows.push(indent + e.label);
        walk(e.children ?? [], indent + '  ');
      });
    walk(menu.menu ?? [], '');
    return rows;
  }

  stop() {
    this.child.kill();
  }
}
