// Starts the real desktop shell for an end-to-end test: its own profile
// folders, the display it is given, and the page's DevTools socket on a free
// loopback port (only tests ever switch that on).
import { spawn, type ChildProcess } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

import { CdpPage } from './cdp';

export const repoRoot = resolve(fileURLToPath(new URL('.', import.meta.url)), '../../..');
export const appOrigin = 'quorvel-app://localhost';

/** Where the shell keeps web storage and caches; reuse one to restart on the same profile. */
export interface Profile {
  dataHome: string;
  cacheHome: string;
  configHome: string;
  remove(): void;
}

export function makeProfile(): Profile {
  const root = mkdtempSync(join(tmpdir(), 'quorvel-e2e-'));
  const profile = {
    dataHome: join(root, 'data'),
    cacheHome: join(root, 'cache'),
    configHome: join(root, 'config'),
    remove: () => rmSync(root, { recursive: true, force: true }),
  };
  return profile;
}

export interface LaunchOptions {
  /** Default: $QUORVEL_BINARY, else build/src/quorvel. */
  binary?: string;
  /** Default: $DISPLAY. */
  display?: string;
  /** Default: a fresh one, removed by stop(). */
  profile?: Profile;
  args?: string[];
  env?: Record<string, string>;
  /** How long to wait for the page's DevTools socket. */
  timeoutMs?: number;
  /** Start it as an update would: with a socket on which it says how far it got. */
  startedChannel?: boolean;
}

export interface Shell {
  process: ChildProcess;
  page: CdpPage;
  profile: Profile;
  debugPort: number;
  /** Everything the process wrote so far. */
  output(): string;
  /** The words it said on the started channel so far (with `startedChannel`). */
  words(): string;
  /** Closes the socket, ends the process (TERM, then KILL) and removes a profile it made. */
  stop(): Promise<void>;
}

export function shellBinary(): string {
  return process.env.QUORVEL_BINARY ? resolve(process.env.QUORVEL_BINARY) : join(repoRoot, 'build/src/quorvel');
}

/** Whether nothing listens on this loopback port (the local build talks to a fixed one). */
export function portIsFree(port: number): Promise<boolean> {
  return new Promise((resolve) => {
    const probe = createServer();
    probe.once('error', () => resolve(false));
    probe.listen(port, '127.0.0.1', () => probe.close(() => resolve(true)));
  });
}

async function freePort(): Promise<number> {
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

function waitForExit(child: ChildProcess, ms: number): Promise<boolean> {
  if (child.exitCode !== null || child.signalCode !== null) return Promise.resolve(true);
  return new Promise((resolveExit) => {
    const timer = setTimeout(() => resolveExit(false), ms);
    child.once('exit', () => {
      clearTimeout(timer);
      resolveExit(true);
    });
  });
}

export async function launchShell(options: LaunchOptions = {}): Promise<Shell> {
  const display = options.display ?? process.env.DISPLAY;
  if (!display) throw new Error('launchShell needs a display (DISPLAY)');
  const ownProfile = !options.profile;
  const profile = options.profile ?? makeProfile();
  const debugPort = await freePort();

  const child = spawn(options.binary ?? shellBinary(), options.args ?? [], {
    env: {
      ...process.env,
      DISPLAY: display,
      XDG_DATA_HOME: profile.dataHome,
      XDG_CACHE_HOME: profile.cacheHome,
      XDG_CONFIG_HOME: profile.configHome,
      QTWEBENGINE_REMOTE_DEBUGGING: `127.0.0.1:${debugPort}`,
      ...(options.startedChannel ? { QUORVEL_STARTED_FD: '3' } : {}),
      ...options.env,
    },
    // An extra pipe of a child process is a socket pair on Linux, as an update's channel is.
    stdio: options.startedChannel ? ['ignore', 'pipe', 'pipe', 'pipe'] : ['ignore', 'pipe', 'pipe'],
  });
  let output = '';
  let words = '';
  (child.stdio[3] as NodeJS.ReadableStream | null | undefined)?.on('data', (chunk) => (words += String(chunk)));
  child.stdout?.on('data', (chunk) => (output += String(chunk)));
  child.stderr?.on('data', (chunk) => (output += String(chunk)));
  let failure: string | undefined;
  child.once('error', (error) => (failure = String(error)));
  child.once('exit', (code, signal) => (failure ??= `the shell exited (${signal ?? code})`));

  const stop = async () => {
    await page?.close();
    if (child.exitCode === null && child.signalCode === null) {
      child.kill('SIGTERM');
      if (!(await waitForExit(child, 5_000))) {
        child.kill('SIGKILL');
        await waitForExit(child, 5_000);
      }
    }
    if (ownProfile) profile.remove();
  };

  let page: CdpPage | undefined;
  try {
    page = await CdpPage.connect(debugPort, {
      timeoutMs: options.timeoutMs ?? 30_000,
      urlPrefix: appOrigin,
      abandon: () => failure,
    });
  } catch (error) {
    await stop();
    throw new Error(`${String(error)}\n--- shell output ---\n${output}`);
  }
  return { process: child, page, profile, debugPort, output: () => output, words: () => words, stop };
}
