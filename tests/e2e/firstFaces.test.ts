// A stored session's start in Chromium: the faces the workspace draws with are
// asked for before the first screen goes into the page. The engine loads a
// face only when a text first needs it, so a face left to that starts loading
// only once the workspace is laid out, and the workspace's text shows only once
// it has loaded.
import { fixtureCredentials } from '@quorvel/local-service';
import { describe, expect, it } from 'vitest';

import { browserSuite } from './support/browserSuite';

const suite = browserSuite();

interface FaceState {
  face: string;
  status: FontFaceLoadStatus;
}

const facesOf = () =>
  [...document.fonts].map((font): FaceState => ({ face: `${font.family} ${font.weight} ${font.unicodeRange}`, status: font.status }));

describe('the first faces', () => {
  it.each(['en-US', 'tr-TR'])('are asked for before the first screen is drawn (%s)', async (locale) => {
    const page = await suite.signedInPage(fixtureCredentials.alice, { locale });
    await page.locator('.message-row').first().waitFor({ timeout: 20_000 });

    // Noted the moment the first screen is put into the page.
    await page.addInitScript(`(() => {
      const facesOf = ${facesOf.toString()};
      new MutationObserver((records, observer) => {
        if (!document.getElementById('root')?.firstElementChild) return;
        observer.disconnect();
        window.__facesAtFirstScreen = facesOf();
      }).observe(document, { subtree: true, childList: true });
    })()`);
    await page.reload();
    await page.locator('.message-row').first().waitFor({ timeout: 20_000 });
    await page.evaluate(() => document.fonts.ready);

    const atFirstScreen = await page.evaluate(() => (window as unknown as { __facesAtFirstScreen: FaceState[] }).__facesAtFirstScreen);
    const drawnWith = (await page.evaluate(facesOf)).filter((face) => face.status === 'loaded').map((face) => face.face);
    expect(drawnWith.length).toBeGreaterThan(0);
    const leftToLayout = atFirstScreen.filter((face) => drawnWith.includes(face.face) && face.status === 'unloaded').map((face) => face.face);
    expect(leftToLayout).toEqual([]);
  });
});
