// The embedded web client in the real shell: it boots from the store, runs
// under the build's security policy, falls back to the page for unknown
// paths, keeps web storage across a restart, and never leaves its origin.
import { createServer, type Server } from 'node:http';
import { readdirSync, readFileSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';

import type { CdpPage } from './support/cdp';
import { appOrigin, launchShell, makeProfile, type Shell } from './support/shell';

// Runs a function in the page with JSON arguments.
function call<T>(page: CdpPage, fn: (...args: any[]) => unknown, ...args: unknown[]): Promise<T> {
  return page.evaluate<T>(`(${fn.toString()})(...${JSON.stringify(args)})`);
}

const booted = `document.readyState === 'complete' && document.getElementById('root')?.childElementCount > 0`;

function parsePolicy(text: string): Map<string, string[]> {
  const map = new Map<string, string[]>();
  for (const piece of text.split(';')) {
    const words = piece.trim().split(/\s+/).filter(Boolean);
    if (words.length) map.set(words[0]!, words.slice(1));
  }
  return map;
}

// Waits for a policy violation that `trigger` (page code, as text) provokes.
function violationOf(page: CdpPage, trigger: string) {
  return page.evaluate<{ directive: string; blocked: string; outcome: string }>(`new Promise((resolve) => {
    document.addEventListener('securitypolicyviolation',
      (e) => resolve({ directive: e.violatedDirective, blocked: e.blockedURI, outcome: String(window.__outcome) }),
      { once: true });
    // A page without the policy reports nothing; say so instead of hanging.
    setTimeout(() => resolve({ directive: 'none', blocked: '', outcome: String(window.__outcome) }), 5000);
    ${trigger};
  })`);
}

describe('the shell serving the embedded web client', () => {
  let shell: Shell;
  let page: CdpPage;
  let policy: Map<string, string[]>;

  beforeAll(async () => {
    shell = await launchShell();
    page = shell.page;
    await page.waitFor(booted, { description: 'the page to boot' });
    const text = await page.evaluate<string>(
      `document.querySelector('meta[http-equiv="Content-Security-Policy"]')?.content ?? ''`,
    );
    policy = parsePolicy(text);
  });

  afterAll(async () => {
    await shell?.stop();
  });

  it('boots the page, its script, stylesheet, icon, fonts and logo from the application origin', async () => {
    const facts = await call<Record<string, unknown>>(page, async () => {
      const root = getComputedStyle(document.documentElement);
      // The logo token, as an element that uses it sees it.
      const probe = document.createElement('div');
      probe.style.backgroundImage = 'var(--brand-logo)';
      document.body.append(probe);
      const logo = /url\("?([^")]+)"?\)/.exec(getComputedStyle(probe).backgroundImage)?.[1] ?? '';
      probe.remove();
      const image = new Image();
      image.src = logo;
      await image.decode();
      const icon = document.querySelector<HTMLLinkElement>('link[rel="icon"]')!;
      const iconAnswer = await fetch(icon.href);
      const faces = [
        '400 16px Inter', '500 16px Inter', '600 16px Inter', '700 16px Inter', '800 16px Inter',
        '500 16px Manrope', '700 16px Manrope', '800 16px Manrope',
      ];
      const loaded = await Promise.all(faces.map((f) => document.fonts.load(f).then((list) => list.length)));
      return {
        href: location.href,
        title: document.title,
        lang: document.documentElement.lang,
        script: document.querySelector<HTMLScriptElement>('script[type="module"]')?.src,
        stylesheet: document.querySelector<HTMLLinkElement>('link[rel="stylesheet"]')?.href,
        background: root.backgroundColor,
        surface: root.getPropertyValue('--surface').trim(),
        // The window never scrolls: the root hides what overflows, the body clips its glow and grid.
        pageOverflow: [getComputedStyle(document.documentElement).overflow, getComputedStyle(document.body).overflow],
        bodyFont: getComputedStyle(document.body).fontFamily,
        icon: [icon.href, iconAnswer.status, iconAnswer.headers.get('content-type')],
        logo: [logo, image.naturalWidth, image.naturalHeight],
        loadedFaces: loaded,
        inlineScripts: [...document.scripts].filter((s) => !s.src).length,
        // What only the browser tests' builds hand to a test.
        testHooks: ['__quorvelProbe', '__voiceProbe'].filter((name) => name in window),
      };
    });
    expect(facts).toMatchObject({
      href: `${appOrigin}/index.html`,
      title: 'desktop',
      lang: 'en',
      background: 'rgb(16, 20, 26)',
      surface: '#10141a',
      pageOverflow: ['hidden', 'clip'],
      inlineScripts: 0,
      testHooks: [],
    });
    expect(facts.script).toMatch(new RegExp(`^${appOrigin}/assets/index-[\\w-]+\\.js$`));
    expect(facts.stylesheet).toMatch(new RegExp(`^${appOrigin}/assets/index-[\\w-]+\\.css$`));
    expect(facts.bodyFont).toMatch(/^Inter,/);
    expect(facts.icon).toEqual([`${appOrigin}/favicon.svg`, 200, expect.stringMatching(/^image\/svg\+xml/)]);
    expect(facts.logo).toEqual([expect.stringMatching(new RegExp(`^${appOrigin}/assets/128x128-[\\w-]+\\.png$`)), 128, 128]);
    // Every face came from the application origin: the policy admits no other font host.
    expect(facts.loadedFaces).toEqual([1, 1, 1, 1, 1, 1, 1, 1]);
  });

  it('carries the build policy, as the first element of head, with a digest for each named script there is', async () => {
    const facts = await call<{ first: boolean; expected: string[] }>(page, async () => {
      const meta = document.querySelector('meta[http-equiv="Content-Security-Policy"]');
      const digest = async (text: ArrayBuffer) => {
        const hash = new Uint8Array(await crypto.subtle.digest('SHA-256', text));
        return `'sha256-${btoa(String.fromCharCode(...hash))}'`;
      };
      const main = document.querySelector<HTMLScriptElement>('script[type="module"]')!.src;
      const expected = [await digest(await (await fetch(main)).arrayBuffer())];
      // The two worklet scripts, when the build has them (an absent one is answered with the page).
      for (const path of ['/rnnoise-processor.js', '/rnnoise-worklet.js']) {
        const answer = await fetch(path);
        if (!answer.headers.get('content-type')?.startsWith('text/javascript')) continue;
        const text = (await answer.text()).replaceAll('\r\n', '\n');
        expected.push(await digest(new TextEncoder().encode(text).buffer));
      }
      return { first: document.head.firstElementChild === meta, expected };
    });
    expect(facts.first).toBe(true);
    // The twelve directives but frame-ancestors, which a meta cannot carry
    // (the engine would log an error on every load); the header policy keeps it.
    expect([...policy.keys()]).toHaveLength(11);
    expect(policy.has('frame-ancestors')).toBe(false);
    const scriptSources = policy.get('script-src')!;
    const digests = scriptSources.filter((s) => s.startsWith("'sha256-"));
    // Exactly the named scripts, in order; lazily loaded chunks are covered by 'self'.
    expect(digests).toEqual(facts.expected);
    // The build either talks to the local service (development policy) or is a release.
    const development = scriptSources.includes("'unsafe-eval'");
    expect(policy.get('connect-src')!.includes('http://127.0.0.1:*')).toBe(development);
    expect(scriptSources.slice(0, scriptSources.length - digests.length)).toEqual(
      development ? ["'self'", "'unsafe-eval'", "'wasm-unsafe-eval'"] : ["'self'", "'wasm-unsafe-eval'"],
    );
  });

  it('refuses an inline script', async () => {
    const violation = await violationOf(
      page,
      `const s = document.createElement('script'); s.textContent = 'window.__outcome = "ran"'; document.head.append(s)`,
    );
    expect(violation).toEqual({ directive: 'script-src-elem', blocked: 'inline', outcome: 'undefined' });
  });

  it('refuses eval exactly when the policy does, and compiles WebAssembly either way', async () => {
    const outcome = await call<{ evaluated: string; wasm: string }>(page, async () => {
      let evaluated: string;
      try {
        evaluated = String((0, eval)('6 * 7'));
      } catch (error) {
        evaluated = (error as Error).name;
      }
      const module = await WebAssembly.compile(new Uint8Array([0, 0x61, 0x73, 0x6d, 1, 0, 0, 0]));
      return { evaluated, wasm: Object.prototype.toString.call(module) };
    });
    const evalAllowed = policy.get('script-src')!.includes("'unsafe-eval'");
    expect(outcome).toEqual({ evaluated: evalAllowed ? '42' : 'EvalError', wasm: '[object WebAssembly.Module]' });
  });

  it('refuses a fetch to an origin outside connect-src', async () => {
    const violation = await violationOf(
      page,
      `fetch('https://outside.example/data').then(() => (window.__outcome = 'answered'), (e) => (window.__outcome = e.name))`,
    );
    expect(violation.directive).toBe('connect-src');
    expect(violation.blocked).toBe('https://outside.example/data');
    await expect(page.waitFor(`window.__outcome`)).resolves.toBe('TypeError');
  });

  describe('navigation', () => {
    let server: Server;
    let hits = 0;

    beforeAll(async () => {
      server = createServer((_request, response) => {
        hits += 1;
        response.end('<!doctype html><title>foreign</title><p>foreign page</p>');
      });
      await new Promise<void>((resolve) => server.listen(0, '127.0.0.1', resolve));
    });
    afterAll(() => new Promise<void>((resolve) => server.close(() => resolve())));

    it('refuses to take the main frame to a foreign http page', async () => {
      const { port } = server.address() as { port: number };
      await page.send('Page.enable');
      const stopped = new Promise<void>((resolve) => {
        const off = page.on('Page.frameStoppedLoading', () => (off(), resolve()));
      });
      await page.evaluate(`window.__stillHere = true; location.href = 'http://127.0.0.1:${port}/'`);
      await stopped;
      expect(await page.evaluate('[location.href, window.__stillHere]')).toEqual([`${appOrigin}/index.html`, true]);
      expect(hits).toBe(0);
    });

    // The engine commits these without asking the navigation lock; the main
    // frame must come straight back to the application either way, since the
    // command channel would be open to whatever it shows.
    it.each([
      ['location.href', `location.href = 'about:blank'`],
      ['location.replace', `location.replace('about:blank')`],
      ['a self-targeted window.open', `window.open('about:blank', '_self')`],
      ['a srcdoc address', `location.href = 'about:srcdoc'`],
      ['a data address', `location.href = 'data:text/html,<title>blank</title>'`],
    ])('keeps the main frame on the application origin against %s', async (_name, navigation) => {
      await page.evaluate(`${navigation}; null`);
      // Either refused outright, or left and back on the page by now.
      await new Promise((resolve) => setTimeout(resolve, 1000));
      let strandedOn = ''; // where the main frame stayed, if it did
      try {
        await page.waitFor(`location.href === '${appOrigin}/index.html' && (${booted})`, {
          description: 'the application page',
          timeoutMs: 5000,
        });
      } catch {
        strandedOn = await page.evaluate<string>('location.href');
        // Home for the next case.
        await page.send('Page.navigate', { url: `${appOrigin}/index.html` });
        await page.waitFor(`location.href === '${appOrigin}/index.html' && (${booted})`, { description: 'the page again' });
      }
      expect(strandedOn).toBe('');
    });

    it('answers a path that names no asset with the page itself', async () => {
      await page.evaluate(`location.href = '/invite/AbC123'`);
      await page.waitFor(`location.pathname === '/invite/AbC123' && (${booted})`, { description: 'the page at an invite path' });
      const facts = await call<unknown[]>(page, async () => {
        const missing = await fetch('/assets/missing-script.js');
        return [document.title, document.contentType, missing.status, missing.headers.get('content-type')];
      });
      expect(facts).toEqual(['desktop', 'text/html', 200, expect.stringMatching(/^text\/html/)]);
    });
  });
});

// Finds files below `dir` that hold `needle`.
function filesHolding(dir: string, needle: string): string[] {
  const found: string[] = [];
  const walk = (d: string) => {
    for (const name of readdirSync(d)) {
      const path = join(d, name);
      if (statSync(path).isDirectory()) walk(path);
      else if (readFileSync(path).includes(needle)) found.push(path);
    }
  };
  walk(dir);
  return found;
}

describe('web storage', () => {
  it('survives a restart of the shell on the same profile', async () => {
    const profile = makeProfile();
    const marker = `kept-${process.pid}-${Date.now()}`;
    try {
      const first = await launchShell({ profile });
      try {
        await first.page.waitFor(booted);
        await first.page.evaluate(`localStorage.setItem('e2e-marker', ${JSON.stringify(marker)})`);
        // The engine writes web storage out a few seconds after a change; wait until it is on disk.
        const deadline = Date.now() + 30_000;
        while (filesHolding(profile.dataHome, marker).length === 0) {
          if (Date.now() > deadline) throw new Error('web storage never reached the disk');
          await new Promise((resolve) => setTimeout(resolve, 200));
        }
      } finally {
        await first.stop();
      }
      const second = await launchShell({ profile });
      try {
        await second.page.waitFor(booted);
        expect(await second.page.evaluate(`localStorage.getItem('e2e-marker')`)).toBe(marker);
      } finally {
        await second.stop();
      }
    } finally {
      profile.remove();
    }
  });
});
