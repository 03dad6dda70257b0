import { fixtureCredentials, fixtureIds, socialFixtureIds, startLocalService } from '@quorvel/local-service';
import { serveDevClient, launchChromium } from '../../tests/e2e/support/webClient';
import { postAsBob } from '../client/liveMessage';
const channelId = socialFixtureIds.channels.random;
const { alice, bob, carol } = fixtureIds.users;
const service = await startLocalService();
service.control.seedHistory(channelId, 200, [alice, bob, carol]);
const [client, browser] = await Promise.all([serveDevClient(service.origin), launchChromium()]);
const context = await browser.newContext({ viewport: { width: 1280, height: 800 }, locale: 'en-US' });
await context.addInitScript({ content: `
  window.__calls = {};
  const note = (kind) => { const s = (new Error().stack || '').split('\\n').slice(4, 14).map((l) => l.trim().replace(/\\?[^:)]*/, '').replace(/^at /, '').replace(/http:\\/\\/[^/]+\\//, '')).join(' < '); const k = kind + ': ' + s; window.__calls[k] = (window.__calls[k] || 0) + 1; };
  for (const name of ['setTimeout', 'setInterval', 'requestAnimationFrame', 'queueMicrotask']) { const orig = window[name]; window[name] = function (...args) { note(name); return orig.apply(this, args); }; }
  const then = Promise.prototype.then; 
` });
const page = await context.newPage();
await page.goto(client.origin);
await page.locator('.auth-layout form input:not([type=password])').fill(fixtureCredentials.alice.identifier);
await page.locator('.auth-layout form input[type=password]').fill(fixtureCredentials.alice.password);
await page.locator('.auth-layout form button[type=submit]').click();
await page.locator('.message-row').first().waitFor({ timeout: 60_000 });
await page.getByRole('button', { name: 'random', exact: true }).click();
await page.waitForTimeout(3000);
await page.mouse.move(4, 796);
await page.waitForTimeout(500);
await page.evaluate(() => { (window as any).__calls = {}; });
for (let i = 0; i < 10; i++) { await postAsBob(service.origin, channelId, `Live message ${i}.`); await page.waitForTimeout(200); }
await page.waitForTimeout(1500);
const calls = await page.evaluate(() => (window as any).__calls as Record<string, number>);
for (const [k, v] of Object.entries(calls).sort((a, b) => b[1] - a[1]).slice(0, 25)) console.log(v, k);
await browser.close(); await client.close(); await service.stop();
