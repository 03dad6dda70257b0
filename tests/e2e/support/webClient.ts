// The built web client served over plain HTTP, and Debian's Chromium to open
// it, for the end-to-end tests that run the client in a real browser.
import { closeSync, cpSync, createReadStream, existsSync, mkdirSync, mkdtempSync, openSync, readdirSync, readFileSync, renameSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { createServer, type Server } from 'node:http';
import type { AddressInfo } from 'node:net';
import { tmpdir } from 'node:os';
import { dirname, extname, join, normalize, resolve, sep } from 'node:path';
import { fileURLToPath } from 'node:url';

import { chromium, type Browser, type BrowserContext, type LaunchOptions, type Page } from 'playwright-core';
import { build } from 'vite';

export const webDir = resolve(fileURLToPath(new URL('.', import.meta.url)), '../../../web');
export const repoRoot = resolve(webDir, '..');

const contentTypes: Record<string, string> = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.svg': 'image/svg+xml',
  '.png': 'image/png',
  '.woff2': 'font/woff2',
  '.wav': 'audio/wav',
};

/** Serves a built client, with index.html for every path that is no file. */
function serveStatic(root: string): Promise<Server> {
  const server = createServer((req, res) => {
    const path = decodeURIComponent(new URL(req.url ?? '/', 'http://x').pathname);
    let file = normalize(join(root, path));
    if (!file.startsWith(root + sep) || !existsSync(file) || statSync(file).isDirectory()) file = join(root, 'index.html');
    res.setHeader('Content-Type', contentTypes[extname(file)] ?? 'application/octet-stream');
    createReadStream(file).pipe(res);
  });
  return new Promise((done) => server.listen(0, '127.0.0.1', () => done(server)));
}

export interface ServedClient {
  origin: string;
  /** The folder the pages come from: the build, or the sources under Vite's development server. */
  outDir: string;
  close(): Promise<void>;
}

export interface BuildOptions {
  /** The Vite mode; "e2e" swaps in the page's fake media client. */
  mode?: string;
  /** Another checkout's web folder to build instead of this one (a benchmark's earlier client). */
  webDir?: string;
}

/** Runs Vite into the folder for the given API origin. */
async function viteBuild(outDir: string, apiOrigin: string, options: BuildOptions): Promise<void> {
  const previous = { api: process.env.VITE_API_ORIGIN, mode: process.env.NODE_ENV };
  process.env.VITE_API_ORIGIN = apiOrigin;
  // The test runner sets NODE_ENV=test, which would give React's development
  // build (strict mode mounting every screen twice); test what ships instead.
  process.env.NODE_ENV = 'production';
  try {
    await build({
      root: options.webDir ?? webDir,
      configFile: join(options.webDir ?? webDir, 'vite.config.ts'),
      logLevel: 'warn',
      ...(options.mode ? { mode: options.mode } : {}),
      build: { outDir, emptyOutDir: true },
    });
  } finally {
    for (const [name, value] of [['VITE_API_ORIGIN', previous.api], ['NODE_ENV', previous.mode]] as const) {
      if (value === undefined) delete process.env[name];
      else process.env[name] = value;
    }
  }
}

// Within one run of the suite (see buildCache.ts) each mode is built once, for
// a stand-in origin that every copy then gets its own service's origin in
// place of: a build costs far more than a copy, and every file needs one.
const standInOrigin = 'http://api-origin.quorvel-e2e.invalid';
const textFile = /\.(js|html|css)$/;

function replaceOrigin(folder: string, apiOrigin: string): void {
  for (const entry of readdirSync(folder, { withFileTypes: true })) {
    const path = join(folder, entry.name);
    if (entry.isDirectory()) replaceOrigin(path, apiOrigin);
    else if (textFile.test(entry.name)) {
      const text = readFileSync(path, 'utf8');
      if (text.includes(standInOrigin)) writeFileSync(path, text.split(standInOrigin).join(apiOrigin));
    }
  }
}

// Files of the run build side by side (in workers and lanes of their own), so
// the first to need a mode builds it under a lock file holding its process id
// and the others wait for the folder; a lock whose process has gone is taken over.
function lockHolderAlive(lock: string): boolean {
  let pid: number;
  try {
    pid = Number(readFileSync(lock, 'utf8'));
  } catch {
    return false;
  }
  if (!pid) return true; // made this instant, the id not written yet
  try {
    process.kill(pid, 0);
    return true;
  } catch (error) {
    return (error as NodeJS.ErrnoException).code === 'EPERM';
  }
}

async function cachedBuild(cacheRoot: string, options: BuildOptions): Promise<string> {
  const folder = join(cacheRoot, options.mode ?? 'production');
  const lock = `${folder}.lock`;
  while (!existsSync(folder)) {
    let handle: number;
    try {
      handle = openSync(lock, 'wx');
    } catch {
      if (!lockHolderAlive(lock)) rmSync(lock, { force: true });
      else await new Promise((done) => setTimeout(done, 200));
      continue;
    }
    try {
      writeFileSync(handle, String(process.pid));
      if (!existsSync(folder)) {
        const fresh = mkdtempSync(join(cacheRoot, 'building-'));
        await viteBuild(fresh, standInOrigin, options);
        renameSync(fresh, folder);
      }
    } finally {
      closeSync(handle);
      rmSync(lock, { force: true });
    }
  }
  return folder;
}

/** Builds the client for the given API origin into a fresh temporary folder and gives the folder. */
export async function buildClient(apiOrigin: string, options: BuildOptions = {}): Promise<string> {
  const outDir = mkdtempSync(join(tmpdir(), 'quorvel-web-'));
  const cacheRoot = process.env.QUORVEL_E2E_BUILD_CACHE;
  if (!cacheRoot || options.webDir) {
    await viteBuild(outDir, apiOrigin, options);
    return outDir;
  }
  cpSync(await cachedBuild(cacheRoot, options), outDir, { recursive: true });
  replaceOrigin(outDir, apiOrigin);
  return outDir;
}

/** Builds the client for the given API origin into a temporary folder and serves it. */
export async function buildAndServeClient(apiOrigin: string, options: BuildOptions = {}): Promise<ServedClient> {
  const outDir = await buildClient(apiOrigin, options);
  const site = await serveStatic(outDir);
  return {
    origin: `http://127.0.0.1:${(site.address() as AddressInfo).port}`,
    outDir,
    close: async () => {
      await new Promise((done) => site.close(done));
      rmSync(outDir, { recursive: true, force: true });
    },
  };
}

export const chromiumOptions: LaunchOptions = {
  executablePath: '/usr/bin/chromium',
  args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-background-networking', '--disable-component-update', '--disable-sync', '--no-first-run'],
};

/** Debian's Chromium, headless, with any further switches (fake capture devices and the like). */
export function launchChromium(extraArgs: string[] = []): Promise<Browser> {
  return chromium.launch({ ...chromiumOptions, args: [...(chromiumOptions.args ?? []), ...extraArgs] });
}

/** A browser with a fresh profile folder of its own; `close` removes the folder too. */
export async function launchWithProfile(
  options: { locale?: string; extraArgs?: string[] } = {},
): Promise<{ context: BrowserContext; page: Page; close(): Promise<void> }> {
  const profileDir = mkdtempSync(join(tmpdir(), 'quorvel-chromium-'));
  const context = await chromium.launchPersistentContext(profileDir, {
    ...chromiumOptions,
    args: [...(chromiumOptions.args ?? []), ...(options.extraArgs ?? [])],
    viewport: { width: 1280, height: 800 },
    locale: options.locale ?? 'en-US',
  });
  const page = context.pages()[0] ?? (await context.newPage());
  return {
    context,
    page,
    close: async () => {
      await context.close();
      rmSync(profileDir, { recursive: true, force: true });
    },
  };
}

/** Where a test keeps its screenshots for a person to look at. */
export function screenshotPath(name: string): string {
  const path = join(repoRoot, '.test-results', 'screenshots', `${name}.png`);
  mkdirSync(dirname(path), { recursive: true });
  return path;
}

/** Fills the sign-in form with a user's credentials and submits it. */
export async function submitSignIn(page: Page, credentials: { identifier: string; password: string }, timeout?: number): Promise<void> {
  await page.locator('.auth-layout form input[type=password]').waitFor(timeout === undefined ? undefined : { timeout });
  await page.locator('.auth-layout form input:not([type=password])').fill(credentials.identifier);
  await page.locator('.auth-layout form input[type=password]').fill(credentials.password);
  await page.locator('.auth-layout form button[type=submit]').click();
}

/** Stores the interface language in the client's saved settings and loads the page again in it. */
export async function switchLocale(page: Page, locale: 'en' | 'tr'): Promise<void> {
  await page.evaluate((preference) => {
    const stored = JSON.parse(localStorage.getItem('quorvel-settings') ?? '{"state":{},"version":0}');
    stored.state.localePreference = preference;
    localStorage.setItem('quorvel-settings', JSON.stringify(stored));
  }, locale);
  await page.reload();
}
