import { fixtureCredentials, fixtureIds, socialFixtureIds, startLocalService } from '@quorvel/local-service';
import { buildAndServeClient, launchChromium } from '../../tests/e2e/support/webClient';
import { postAsBob } from '../client/liveMessage';
const channelId = socialFixtureIds.channels.random;
const { alice, bob, carol } = fixtureIds.users;
const service = await startLocalService();
service.control.seedHistory(channelId, 200, [alice, bob, carol]);
const [client, browser] = await Promise.all([buildAndServeClient(service.origin), launchChromium()]);
const context = await browser.newContext({ viewport: { width: 1280, height: 800 }, locale: 'en-US' });
const page = await context.newPage();
await page.goto(client.origin);
await page.locator('.auth-layout form input:not([type=password])').fill(fixtureCredentials.alice.identifier);
await page.locator('.auth-layout form input[type=password]').fill(fixtureCredentials.alice.password);
await page.locator('.auth-layout form button[type=submit]').click();
await page.locator('.message-row').first().waitFor({ timeout: 30_000 });
await page.getByRole('button', { name: 'random', exact: true }).click();
await page.waitForTimeout(1500);
await page.mouse.move(600, 300);
const cdp = await context.newCDPSession(page);
await cdp.send('DOM.getDocument', { depth: -1 });
let layers: any[] = [];
cdp.on('LayerTree.layerTreeDidChange', (e: any) => { if (e.layers) layers = e.layers; });
await cdp.send('LayerTree.enable');
for (let i = 0; i < 2; i++) { await postAsBob(service.origin, channelId, `Live message ${i}.`); await page.waitForTimeout(500); }
console.log(await page.evaluate(() => JSON.stringify({ sw: document.scrollingElement!.scrollWidth, sh: document.scrollingElement!.scrollHeight, cw: document.scrollingElement!.clientWidth, ch: document.scrollingElement!.clientHeight, bw: document.body.scrollWidth, bh: document.body.scrollHeight })));
for (const layer of layers) {
  let reasons: string[] = [];
  try { reasons = (await cdp.send('LayerTree.compositingReasons', { layerId: layer.layerId }) as any).compositingReasonIds; } catch {}
  let desc = '';
  if (layer.backendNodeId) {
    try { const { nodeIds } = await cdp.send('DOM.pushNodesByBackendIdsToFrontend', { backendNodeIds: [layer.backendNodeId] }) as any; const d = await cdp.send('DOM.describeNode', { nodeId: nodeIds[0] }) as any; desc = d.node.localName + '.' + ((d.node.attributes ?? []).join(' ').match(/class (\S+( \S+)*)/)?.[1] ?? ''); } catch (e) { desc = '?'; }
  }
  console.log(`${layer.layerId} ${layer.width}x${layer.height} @${layer.offsetX},${layer.offsetY} draws=${layer.drawsContent} paints=${layer.paintCount} ${desc} [${reasons.join(',')}]`);
}
await page.mouse.move(5, 795); await page.waitForTimeout(500); await page.screenshot({ path: process.env.SHOT ?? '/tmp/i71/shot.png' });
await browser.close(); await client.close(); await service.stop();
