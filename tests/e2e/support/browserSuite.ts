// The set-up the browser end-to-end files share: one local service, one served
// build of the web client and one Chromium for all the tests of a file, and a
// fresh browser context (its own storage) for every page a test opens.
import { startLocalService, type RunningService, type StartOptions } from '@quorvel/local-service';
import type { Browser, BrowserContext, Page } from 'playwright-core';
import { afterAll, afterEach, beforeAll, beforeEach } from 'vitest';

import { startCutProxy, type CutProxy } from './cutProxy';
import { buildAndServeClient, launchChromium, submitSignIn, type ServedClient } from './webClient';

export interface Size {
  width: number;
  height: number;
}

/** The default window, and the smallest the shell allows. */
export const fullSize: Size = { width: 1280, height: 800 };
export const smallestSize: Size = { width: 900, height: 600 };

export interface BrowserSuiteOptions {
  /** How the local service starts (its media server, say). */
  service?: StartOptions;
  /** The client's Vite mode; "e2e" swaps in the page's fake media client and lets the test read its stores. */
  mode?: string;
  /** Chromium switches beyond the usual headless ones: fake capture devices and the like. */
  chromiumArgs?: string[];
  /** Off for a file that launches browsers of its own (one per user, each with its own fake microphone). */
  sharedBrowser?: boolean;
  /** Off where the tests of a file build on one another's state; each test starts from the demo data otherwise. */
  resetEachTest?: boolean;
  /** The file's own data, put in after each reset. */
  seed?: (service: RunningService) => unknown;
  /** The page reaches the service through a proxy that the tests can cut (`suite.proxy`). */
  cutProxy?: boolean;
}

export interface PageOptions {
  locale?: string;
  viewport?: Size;
}

export interface BrowserSuite {
  readonly service: RunningService;
  readonly client: ServedClient;
  readonly browser: Browser;
  /** The proxy between the page and the service, for a file with `cutProxy`. */
  readonly proxy: CutProxy;
  /**
   * A page in a context of its own, 1280x800 and English unless told. Opened
   * in a test (or a `beforeEach`), it closes after the test; opened in a
   * `beforeAll`, it lasts for the file.
   */
  newPage(options?: PageOptions): Promise<Page>;
  /** A new page on the client with the sign-in form sent for the user; what shows next is the caller's to wait for. */
  signedInPage(credentials: { identifier: string; password: string }, options?: PageOptions): Promise<Page>;
}

function started<T>(value: T | undefined, what: string): T {
  if (value === undefined) throw new Error(`the ${what} is not up: use it in a test or a hook`);
  return value;
}

/** Registers the file's hooks; call it once, at the top of the file. */
export function browserSuite(options: BrowserSuiteOptions = {}): BrowserSuite {
  let service: RunningService | undefined;
  let client: ServedClient | undefined;
  let browser: Browser | undefined;
  let proxy: CutProxy | undefined;
  const fileContexts: BrowserContext[] = [];
  // Set while a test runs: the contexts that close after it.
  let testContexts: BrowserContext[] | null = null;

  beforeAll(async () => {
    service = await startLocalService(options.service);
    if (options.cutProxy) proxy = await startCutProxy(service.origin);
    const origin = proxy?.origin ?? service.origin;
    [client, browser] = await Promise.all([
      buildAndServeClient(origin, options.mode === undefined ? {} : { mode: options.mode }),
      options.sharedBrowser === false ? undefined : launchChromium(options.chromiumArgs),
    ]);
  }, 180_000);

  afterAll(async () => {
    for (const context of fileContexts.splice(0)) await context.close();
    await browser?.close();
    await client?.close();
    await proxy?.close();
    await service?.stop();
  });

  beforeEach(async () => {
    testContexts = [];
    if (options.resetEachTest === false) return;
    const running = started(service, 'local service');
    running.control.reset();
    await options.seed?.(running);
  });

  afterEach(async () => {
    const contexts = testContexts ?? [];
    testContexts = null;
    await Promise.all(contexts.map((context) => context.close()));
  });

  const suite: BrowserSuite = {
    get service() {
      return started(service, 'local service');
    },
    get client() {
      return started(client, 'web client');
    },
    get browser() {
      return started(browser, 'browser');
    },
    get proxy() {
      return started(proxy, 'proxy (cutProxy)');
    },
    async newPage(pageOptions = {}) {
      const context = await suite.browser.newContext({ viewport: pageOptions.viewport ?? fullSize, locale: pageOptions.locale ?? 'en-US' });
      (testContexts ?? fileContexts).push(context);
      return context.newPage();
    },
    async signedInPage(credentials, pageOptions) {
      const page = await suite.newPage(pageOptions);
      await page.goto(suite.client.origin);
      await submitSignIn(page, credentials);
      return page;
    },
  };
  return suite;
}
