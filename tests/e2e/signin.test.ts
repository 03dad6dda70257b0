// The built web client in a real browser against the local service: sign-in,
// its error text, the session surviving a reload, log-out, registration with
// the agreements, and sign-in by a handoff code in the address.
import { createReadStream, existsSync, mkdirSync, mkdtempSync, rmSync, statSync } from 'node:fs';
import { createServer, type Server } from 'node:http';
import type { AddressInfo } from 'node:net';
import { tmpdir } from 'node:os';
import { dirname, extname, join, normalize, resolve, sep } from 'node:path';
import { fileURLToPath } from 'node:url';

import { fixtureIds, startLocalService, type RunningService } from '@quorvel/local-service';
import { chromium, type BrowserContext, type Page } from 'playwright-core';
import { build } from 'vite';
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it } from 'vitest';

const webDir = resolve(fileURLToPath(new URL('.', import.meta.url)), '../../web');

const contentTypes: Record<string, string> = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.svg': 'image/svg+xml',
  '.png': 'image/png',
  '.woff2': 'font/woff2',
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

let service: RunningService;
let site: Server;
let siteOrigin: string;
let outDir: string;
let profileDir = '';
let context: BrowserContext | null = null;
let page: Page;

beforeAll(async () => {
  service = await startLocalService();
  outDir = mkdtempSync(join(tmpdir(), 'quorvel-web-'));
  const previous = process.env.VITE_API_ORIGIN;
  process.env.VITE_API_ORIGIN = service.origin;
  try {
    await build({
      root: webDir,
      configFile: join(webDir, 'vite.config.ts'),
      logLevel: 'warn',
      build: { outDir, emptyOutDir: true },
    });
  } finally {
    if (previous === undefined) delete process.env.VITE_API_ORIGIN;
    else process.env.VITE_API_ORIGIN = previous;
  }
  site = await serveStatic(outDir);
  siteOrigin = `http://127.0.0.1:${(site.address() as AddressInfo).port}`;

}, 120_000);

afterAll(async () => {
  await new Promise((done) => (site ? site.close(done) : done(undefined)));
  await service?.stop();
  if (outDir) rmSync(outDir, { recursive: true, force: true });
});

// Every test gets a browser with a fresh profile of its own.
beforeEach(async () => {
  service.control.reset();
  profileDir = mkdtempSync(join(tmpdir(), 'quorvel-chromium-'));
  context = await chromium.launchPersistentContext(profileDir, {
    executablePath: '/usr/bin/chromium',
    args: [
      '--headless',
      '--no-sandbox',
      '--disable-gpu',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
      '--no-first-run',
    ],
    viewport: { width: 1280, height: 800 },
    locale: 'en-US',
  });
  page = context.pages()[0] ?? (await context.newPage());
});

afterEach(async () => {
  await context?.close();
  context = null;
  rmSync(profileDir, { recursive: true, force: true });
});

async function signIn(identifier: string, password: string) {
  await page.getByPlaceholder('skyblue or you@quorvel.app').fill(identifier);
  await page.getByPlaceholder('Enter your password').fill(password);
  await page.locator('button[type=submit]').click();
}

describe('sign-in in a real browser', () => {
  it('shows the sign-in screen, refuses a wrong password and signs alice in to the workspace', async () => {
    await page.goto(siteOrigin);
    await page.locator('.auth-card').waitFor();
    await expect(page.locator('.auth-brand-copy h1').textContent()).resolves.toBe('Quorvel');
    // The fonts are ours and the surface is dark.
    const looks = await page.evaluate(() => ({
      heading: getComputedStyle(document.querySelector('.auth-card-title')!).fontFamily,
      body: getComputedStyle(document.body).fontFamily,
      background: getComputedStyle(document.querySelector('.auth-card')!).backgroundColor,
    }));
    expect(looks.heading).toMatch(/^Manrope/);
    expect(looks.body).toMatch(/^Inter/);
    expect(looks.background).toBe('rgba(28, 32, 38, 0.82)');

    const shot = process.env.QUORVEL_SIGNIN_SCREENSHOT;
    if (shot) {
      mkdirSync(dirname(shot), { recursive: true });
      await page.evaluate(() => document.fonts.ready);
      await page.screenshot({ path: shot });
    }

    await signIn('alice', 'not-the-password');
    await expect(page.getByRole('alert').textContent()).resolves.toBe('The username or password is incorrect.');
    expect(service.control.requests({ method: 'POST', path: '/api/auth/refresh' })).toHaveLength(0);

    await signIn('alice', 'alice-password');
    const workspace = page.getByTestId('interim-workspace');
    await workspace.waitFor();
    await page.getByText('Quorvel Lounge').waitFor();
    await expect(workspace.locator('h1').textContent()).resolves.toBe('Alice');

    // The session survives a reload.
    await page.reload();
    await page.getByText('Quorvel Lounge').waitFor();

    await page.getByRole('button', { name: 'Log out' }).click();
    await page.locator('.auth-card').waitFor();
    await expect(page.evaluate(() => localStorage.getItem('accessToken'))).resolves.toBeNull();
  });

  it('registers with the agreements and reaches the workspace', async () => {
    await page.goto(siteOrigin);
    await page.getByRole('button', { name: 'Register' }).click();
    const username = page.getByPlaceholder('skyblue');
    await username.fill('Sky..Blue');
    // The browser itself refuses a malformed name.
    await expect(username.evaluate((input: HTMLInputElement) => input.validity.patternMismatch)).resolves.toBe(true);
    await username.fill('');
    await username.pressSequentially('Sky.Blue');
    await expect(username.inputValue()).resolves.toBe('sky.blue');
    await page.getByPlaceholder('you@quorvel.app').fill('sky@quorvel.test');
    await page.getByPlaceholder('At least 8 characters').fill('sky-password');
    const boxes = page.locator('.auth-legal-item input[type=checkbox]');
    await boxes.first().waitFor();
    for (const box of await boxes.all()) await box.check();
    await page.locator('button[type=submit]').click();
    await page.getByTestId('interim-workspace').waitFor();
    await expect(page.locator('.interim-workspace-user').textContent()).resolves.toBe('@sky.blue');
  });

  it('signs in by a handoff code in the address and removes it from the address', async () => {
    const code = service.control.createHandoffCode(fixtureIds.users.bob);
    await page.goto(`${siteOrigin}/?code=${encodeURIComponent(code)}&keep=1`);
    await page.getByTestId('interim-workspace').waitFor();
    await expect(page.locator('.interim-workspace-title').textContent()).resolves.toBe('Bob');
    expect(new URL(page.url()).search).toBe('?keep=1');
  });
});
