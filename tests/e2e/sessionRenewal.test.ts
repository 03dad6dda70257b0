// Two tabs of one profile share one token pair: renewals that overlap, slow
// ones among them and ones whose page reloads while they are out, never spend
// a token twice, so neither tab is signed out.
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';

import { browserSuite } from './support/browserSuite';
import { channelRow } from './support/channelTree';
import { eventually } from './support/eventually';
import { submitSignIn } from './support/webClient';

const suite = browserSuite();

const lounge = (tab: Page) => tab.getByRole('button', { name: 'Quorvel Lounge', exact: true });
const refreshes = () => suite.service.control.requests({ method: 'POST', path: '/api/auth/refresh' });

/** What went wrong with the renewals so far: refusals, and tokens presented more than once. */
function renewalFaults() {
  const presented = refreshes().map((request) => (request.body as { token?: unknown } | undefined)?.token);
  return { refused: refreshes().filter((request) => request.status !== 200 && request.status !== null).length, twice: presented.length - new Set(presented).size };
}

describe('token renewal across tabs', () => {
  it('keeps two tabs signed in over twenty rounds of renewals at once, the first of each slow', async () => {
    suite.service.control.setTokenLifetimes({ accessTokenTtlSeconds: 20 });
    const first = await suite.newPage();
    // The pages' clock and the service's move on together, so tokens come due without waiting.
    await first.context().clock.install();
    await first.goto(suite.client.origin);
    await submitSignIn(first, { identifier: 'alice', password: 'alice-password' });
    await lounge(first).waitFor();
    const second = await first.context().newPage();
    await second.goto(suite.client.origin);
    await lounge(second).waitFor();
    const tabs = [first, second];

    let clicks = 0;
    for (let round = 0; round < 20; round += 1) {
      const slow = refreshes().length;
      suite.service.control.advanceClock(12);
      await first.context().clock.fastForward(12_000);
      suite.service.control.failNext({ method: 'POST', path: '/api/auth/refresh', delayMs: 2_500, count: 1 });
      // A reload cuts off whatever renewal its page had out.
      if (round % 4 === 0) await Promise.all(tabs.map((tab) => tab.reload()));
      else {
        // Always another channel than the one open, so the click asks the service for something.
        const channel = clicks % 2 === 0 ? 'random' : 'general';
        clicks += 1;
        await Promise.all(tabs.map((tab) => channelRow(tab, channel).locator('.channel-item').click()));
      }
      // The round's slow renewal is the first one after the rule; a round whose actions needed none moves on.
      await eventually(() => refreshes()[slow]?.status, 'the slow renewal of the round', { timeoutMs: 10_000 }).catch(() => undefined);
      suite.service.control.clearFailures();
      await Promise.all(tabs.map((tab) => lounge(tab).waitFor({ timeout: 20_000 })));
      expect({ round, ...renewalFaults() }).toEqual({ round, refused: 0, twice: 0 });
    }
    await eventually(() => refreshes().every((request) => request.status !== null), 'the last renewals');
    expect(renewalFaults()).toEqual({ refused: 0, twice: 0 });
    await expect(Promise.all(tabs.map((tab) => tab.locator('.auth-card').count()))).resolves.toEqual([0, 0]);
    await Promise.all(tabs.map((tab) => lounge(tab).waitFor()));
  }, 150_000);
});
