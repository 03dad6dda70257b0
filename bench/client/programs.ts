// The two programs the start-up and memory figures compare, started the same
// way: the real shell with its embedded client, and Debian's Chromium showing
// the same build as an app window from a loopback HTTP server. Both run on the
// given display with a DevTools socket on loopback (the shell's only through
// the engine's variable, which only tests and benchmarks set), so the page can
// be read from outside without screenshots.
import { spawn, type ChildProcess } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

import WebSocket from 'ws';

import { CdpPage } from '../../tests/e2e/support/cdp';
import { appOrigin, shellBinary } from '../../tests/e2e/support/shell';
import { snapshotTree, treeEnded } from './processTree';

export type ProgramKind = 'shell' | 'browser';

export interface Program {
  kind: ProgramKind;
  pid: number;
  /** Wall-clock time (ms since the epoch) just before the process was spawned. */
  spawnedAt: number;
  page: CdpPage;
  stop(): Promise<void>;
}

/** A profile folder kept across starts of one program (for a stored session). */
export interface BenchProfile {
  root: string;
  remove(): void;
}

export function makeBenchProfile(): BenchProfile {
  const root = mkdtempSync(join(tmpdir(), 'quorvel-bench-'));
  // The program's whole tree has ended by now (see stop); a few retries cover a file system still settling.
  return { root, remove: () => rmSync(root, { recursive: true, force: true, maxRetries: 5, retryDelay: 200 }) };
}

export interface ProgramSetup {
  display: string;
  /** Where the loopback server serves the same build the shell embeds. */
  browserOrigin: string;
}

export function freePort(): Promise<number> {
  return new Promise((resolvePort, reject) => {
    const server = createServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const address = server.address();
      const port = typeof address === 'object' && address ? address.port : 0;
      server.close(() => resolvePort(port));
    });
  });
}

const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

function exited(child: ChildProcess, ms: number): Promise<boolean> {
  if (child.exitCode !== null || child.signalCode !== null) return Promise.resolve(true);
  return new Promise((done) => {
    const timer = setTimeout(() => done(false), ms);
    child.once('exit', () => {
      clearTimeout(timer);
      done(true);
    });
  });
}

export const browserBinary = '/usr/bin/chromium';

function browserArguments(profile: BenchProfile, origin: string): string[] {
  return [
    `--app=${origin}/`,
    `--user-data-dir=${join(profile.root, 'chromium')}`,
    '--remote-debugging-port=0',
    '--remote-debugging-address=127.0.0.1',
    '--window-size=1280,800',
    '--window-position=0,0',
    '--no-first-run',
    '--no-default-browser-check',
    '--disable-background-networking',
    '--disable-component-update',
    '--disable-sync',
    '--password-store=basic',
    // Chromium refuses to run as root with its sandbox (the shell's engine is told the same by the shell).
    ...(process.getuid?.() === 0 ? ['--no-sandbox'] : []),
  ];
}

/** Chromium's browser-level DevTools address, from the line it prints when it listens. */
async function browserEndpoint(child: ChildProcess, output: () => string): Promise<{ port: number; url: string }> {
  const deadline = Date.now() + 30_000;
  while (Date.now() < deadline) {
    if (child.exitCode !== null) throw new Error(`chromium exited (${child.exitCode})`);
    const match = /DevTools listening on (ws:\/\/127\.0\.0\.1:(\d+)\/\S+)/.exec(output());
    if (match) return { port: Number(match[2]), url: match[1]! };
    await sleep(20);
  }
  throw new Error('chromium printed no DevTools port');
}

// Chromium writes web storage out only when it closes itself, not on SIGTERM.
async function closeBrowser(url: string): Promise<void> {
  const socket = new WebSocket(url, { perMessageDeflate: false });
  await new Promise<void>((resolve, reject) => {
    socket.once('open', () => resolve());
    socket.once('error', reject);
  });
  socket.send(JSON.stringify({ id: 1, method: 'Browser.close' }));
  await new Promise((resolve) => {
    socket.once('close', resolve);
    setTimeout(resolve, 5_000).unref();
  });
}

export async function startProgram(kind: ProgramKind, profile: BenchProfile, setup: ProgramSetup): Promise<Program> {
  const shellPort = kind === 'shell' ? await freePort() : 0;
  const env: NodeJS.ProcessEnv = { ...process.env, DISPLAY: setup.display };
  if (kind === 'shell') {
    Object.assign(env, {
      XDG_DATA_HOME: join(profile.root, 'data'),
      XDG_CACHE_HOME: join(profile.root, 'cache'),
      XDG_CONFIG_HOME: join(profile.root, 'config'),
      QTWEBENGINE_REMOTE_DEBUGGING: `127.0.0.1:${shellPort}`,
    });
  }
  const spawnedAt = Date.now();
  const child =
    kind === 'shell'
      ? spawn(shellBinary(), [], { env, stdio: ['ignore', 'ignore', 'pipe'] })
      : spawn(browserBinary, browserArguments(profile, setup.browserOrigin), { env, stdio: ['ignore', 'ignore', 'pipe'] });
  let errors = '';
  let head = '';
  child.stderr?.on('data', (chunk) => {
    errors = (errors + String(chunk)).slice(-4000);
    if (head.length < 20_000) head += String(chunk);
  });

  let endpoint: { port: number; url: string } | undefined;
  // Stopped once its whole tree has ended: a renderer or zygote left behind writes on into the profile.
  const stop = async () => {
    const tree = child.pid ? snapshotTree(child.pid) : { processes: [] };
    await page?.close();
    if (endpoint && child.exitCode === null) {
      await closeBrowser(endpoint.url).catch(() => undefined);
      await exited(child, 10_000);
    }
    if (child.exitCode === null && child.signalCode === null) {
      child.kill('SIGTERM');
      if (!(await exited(child, 10_000))) {
        child.kill('SIGKILL');
        await exited(child, 5_000);
      }
    }
    await treeEnded(tree);
  };

  let page: CdpPage | undefined;
  try {
    if (kind === 'browser') endpoint = await browserEndpoint(child, () => head);
    const port = endpoint ? endpoint.port : shellPort;
    page = await CdpPage.connect(port, {
      timeoutMs: 30_000,
      urlPrefix: kind === 'shell' ? appOrigin : setup.browserOrigin,
      abandon: () => (child.exitCode !== null ? `${kind} exited (${child.exitCode})` : undefined),
    });
  } catch (error) {
    await stop();
    throw new Error(`${String(error)}\n--- ${kind} stderr ---\n${errors}`);
  }
  return { kind, pid: child.pid!, spawnedAt, page, stop };
}

/**
 * When the element marked `elementtiming="<identifier>"` was first painted, in
 * ms since the epoch: the engine's own paint time of its text, read from the
 * element-timing buffer, so polling adds nothing to the figure.
 */
export async function paintedAt(page: CdpPage, identifier: string, timeoutMs = 30_000): Promise<number> {
  const expression = `new Promise((done) => {
    const timer = setTimeout(() => done(null), ${timeoutMs});
    new PerformanceObserver((list, observer) => {
      const entry = list.getEntries().find((e) => e.identifier === ${JSON.stringify(identifier)});
      if (!entry) return;
      observer.disconnect();
      clearTimeout(timer);
      done(performance.timeOrigin + (entry.renderTime || entry.loadTime));
    }).observe({ type: 'element', buffered: true });
  })`;
  const deadline = Date.now() + timeoutMs;
  while (true) {
    try {
      const at = await page.evaluate<number | null>(expression);
      if (at === null) throw new Error(`"${identifier}" was not painted within ${timeoutMs} ms`);
      return at;
    } catch (error) {
      // The first document may still be replaced by the application's.
      if (Date.now() > deadline || String(error).includes('was not painted')) throw error;
      await sleep(50);
    }
  }
}

/** Navigation start and DOMContentLoaded of the page, in ms since the epoch. */
export function navigationTimes(page: CdpPage): Promise<{ navigationStart: number; contentLoaded: number }> {
  return page.evaluate(`(() => {
    const entry = performance.getEntriesByType('navigation')[0];
    return { navigationStart: performance.timeOrigin, contentLoaded: performance.timeOrigin + (entry ? entry.domContentLoadedEventEnd : 0) };
  })()`);
}

// Types into a React-controlled input the way a keyboard would, then submits.
export async function signIn(page: CdpPage, identifier: string, password: string): Promise<void> {
  await page.waitFor(`document.querySelector('.auth-layout form input[type=password]') !== null`, { timeoutMs: 30_000, description: 'the sign-in form' });
  await page.evaluate(`(() => {
    const set = (selector, value) => {
      const input = document.querySelector(selector);
      Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(input, value);
      input.dispatchEvent(new Event('input', { bubbles: true }));
    };
    set('.auth-layout form input:not([type=password])', ${JSON.stringify(identifier)});
    set('.auth-layout form input[type=password]', ${JSON.stringify(password)});
    document.querySelector('.auth-layout form button[type=submit]').click();
  })()`);
}
