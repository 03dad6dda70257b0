// The people under the sidebar's voice channels in Debian's Chromium, against
// the local service and the e2e build's in-page media fake. Alice, who owns the
// Lounge, drags Bob from Lobby to a second voice channel: one request, the
// entry pending until the service has moved him and the hub has said so; a
// drop on a text channel sends nothing. In her voice channel she mutes Bob for
// herself and sets his volume: stored in the settings, applied to his playback
// at once, and gone again at 100 %. Screenshots of the marks and of the open
// menu in English and Turkish, at the default window size and the minimum.
import { fixtureCredentials, fixtureIds } from '@quorvel/local-service';
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';

import { browserSuite } from './support/browserSuite';
import { channelRow as row } from './support/channelTree';
import { dragOnto } from './support/pointer';
import { saveScreenshot, screenshotBothSizes } from './support/screenshots';
import { callAs } from './support/serviceCalls';

const { lounge } = fixtureIds.servers;
const { bob, carol } = fixtureIds.users;
const voiceCategory = 'bd5e6f7a-8b9c-4dae-afb0-4b5c6d7e8f02';
const stage = 'ac4d5e6f-7a8b-4c9d-9eaf-3a4b5c6d7e21';
const moveRoute = '/api/servers/{serverId}/members/{userId}/voice-channel';

const suite = browserSuite({
  mode: 'e2e',
  // A second voice channel in the Lounge's Voice category, after Lobby.
  seed: (service) => service.core.state.channels.set(stage, { id: stage, serverId: lounge, name: 'Stage', type: 'voice', topic: null, categoryId: voiceCategory, position: 1 }),
});

/** Calls the service as one of the demo users, as their own client would; gives the answer's status. */
async function asUser(who: 'bob' | 'carol' | 'alice', method: string, path: string, body?: unknown): Promise<number> {
  return (await callAs(suite.service, fixtureCredentials[who], method, path, body)).status;
}

async function signedIn(locale: string): Promise<Page> {
  const page = await suite.signedInPage(fixtureCredentials.alice, { locale });
  await page.locator('.channel-tree .channel-item').first().waitFor();
  return page;
}

const person = (page: Page, channel: string, name: string) => row(page, channel).locator('.voice-mini-user', { hasText: name });
const menu = (page: Page) => page.locator('.voice-user-menu');
const moves = () => suite.service.control.requests({ method: 'PUT', route: moveRoute });

/** What the settings store has persisted for the Lounge. */
async function storedAudio(page: Page) {
  return page.evaluate((serverId) => {
    const stored = JSON.parse(localStorage.getItem('quorvel-settings') ?? '{"state":{}}') as {
      state: { localMutedUsersByServer?: Record<string, string[]>; memberVolumesByServer?: Record<string, Record<string, number>> };
    };
    return { muted: stored.state.localMutedUsersByServer?.[serverId] ?? null, volumes: stored.state.memberVolumesByServer?.[serverId] ?? null };
  }, lounge);
}

interface ProbeRoom {
  connectRemote(identity: string, options?: { name?: string; microphone?: boolean }): unknown;
  remoteParticipants: Map<string, { volumes: Map<string | undefined, number> }>;
}

/** Runs a step on the media fake's last room. */
function inRoom<A extends unknown[]>(page: Page, step: (room: ProbeRoom, ...args: A) => unknown, ...args: A) {
  return page.evaluate(
    ([source, values]) => {
      const room = (window as unknown as { __voiceProbe: { lastRoom(): unknown } }).__voiceProbe.lastRoom();
      return (new Function('room', 'args', `return (${source})(room, ...args)`) as (room: unknown, args: unknown[]) => unknown)(room, values);
    },
    [step.toString(), args] as const,
  );
}

const bobVolume = (page: Page) => inRoom(page, (room, userId: string) => room.remoteParticipants.get(userId)?.volumes.get('microphone') ?? null, bob);

/** Alice in Stage with Bob (microphone off) and Carol (muted on the server). */
async function joinStageWithOthers(page: Page) {
  await row(page, 'Stage').locator('.channel-item').click();
  await person(page, 'Stage', 'Alice').waitFor();
  await inRoom(page, (room, people: Array<[string, string, boolean]>) => {
    for (const [id, name, microphone] of people) room.connectRemote(id, { name, microphone });
  }, [[bob, 'Bob', false], [carol, 'Carol', false]]);
  expect(await asUser('alice', 'PUT', `/api/servers/${lounge}/members/${carol}/mute`, { isMuted: true })).toBe(204);
  await person(page, 'Stage', 'Carol').locator('.voice-mini-user-icon.is-danger').waitFor();
  // The fake's remote microphones are not real tracks, so they join with the microphone off.
  await person(page, 'Stage', 'Bob').locator('.voice-mini-user-icon.is-muted').waitFor();
}

/**
 * Waits for the toasts to go by themselves: at the minimum size they lie over
 * the people of Stage, hiding their marks, and a right click on someone under
 * one is retried by scrolling the list, whose late scroll event closes the menu.
 */
async function toastsGone(page: Page) {
  await expect.poll(() => page.locator('.toast-card').count()).toBe(0);
}

/** One screenshot per window size; `open` opens what is shown again after each resize (a resize closes menus). */
async function shoot(page: Page, name: string, open?: () => Promise<void>) {
  await screenshotBothSizes(page, name, {
    open: async () => {
      // The people of Stage in sight (before any menu opens: a scroll closes it).
      await row(page, 'Stage').locator('.voice-mini-users').scrollIntoViewIfNeeded();
      if (open) await open();
    },
    settle: 300,
    after: async ({ width, height }) => {
      if (!open) return;
      // The menu and the submenu shown stay inside the window.
      for (const shown of [menu(page), menu(page).locator('.member-role-submenu:visible')]) {
        for (const box of await shown.evaluateAll((nodes) => nodes.map((node) => node.getBoundingClientRect().toJSON() as DOMRect))) {
          expect(box.x >= 0 && box.y >= 0 && box.x + box.width <= width && box.y + box.height <= height, `${name} at ${width}x${height}`).toBe(true);
        }
      }
      await page.keyboard.press('Escape');
    },
  });
}

async function openMenuOf(page: Page, channel: string, name: string, hover?: string) {
  await person(page, channel, name).click({ button: 'right' });
  await menu(page).waitFor();
  if (hover) await menu(page).getByRole('menuitem', { name: hover }).hover();
}

describe('voice users in a real browser', () => {
  it('moves Bob by drag once, pending until the hub moves him, and sends nothing for a text channel', async () => {
    const page = await signedIn('en-US');
    await person(page, 'Lobby', 'Bob').waitFor();
    await expect(person(page, 'Lobby', 'Bob').getAttribute('title')).resolves.toBe('Drag to move to another voice channel');
    suite.service.control.clearRequests();
    // The service holds the move a while, so the pending entry can be seen.
    suite.service.control.failNext({ method: 'PUT', path: moveRoute, delayMs: 1500 });

    await dragOnto(page, person(page, 'Lobby', 'Bob'), row(page, 'Stage'));
    await expect.poll(() => row(page, 'Stage').getAttribute('class')).toContain('is-voice-drop-active');
    await page.locator('.voice-drag-preview', { hasText: 'Drop on a voice channel to move' }).waitFor();
    await saveScreenshot(page, 'voice-users-drag-en-1280x800');
    await page.mouse.up();

    await expect.poll(() => person(page, 'Lobby', 'Bob').getAttribute('class')).toContain('is-pending');
    await expect(person(page, 'Stage', 'Bob').count()).resolves.toBe(0);
    await person(page, 'Stage', 'Bob').waitFor();
    await expect(person(page, 'Lobby', 'Bob').count()).resolves.toBe(0);
    await expect.poll(() => person(page, 'Stage', 'Bob').getAttribute('class')).not.toContain('is-pending');
    expect(moves().map((request) => [request.params, request.body, request.status])).toEqual([[{ serverId: lounge, userId: bob }, { channelId: stage }, 204]]);

    // Onto a text channel: no target, no request.
    await dragOnto(page, person(page, 'Stage', 'Bob'), row(page, 'general'));
    await expect(row(page, 'general').getAttribute('class')).resolves.not.toContain('is-voice-drop-active');
    await page.mouse.up();
    await page.waitForTimeout(300);
    expect(moves()).toHaveLength(1);
    await expect(person(page, 'Stage', 'Bob').count()).resolves.toBe(1);
  });

  it('mutes Bob for Alice alone and sets his volume, stored and applied live; 100 % forgets it', async () => {
    expect(await asUser('bob', 'POST', `/api/channels/${stage}/voice/join`)).toBe(200);
    expect(await asUser('carol', 'POST', `/api/channels/${stage}/voice/join`)).toBe(200);
    const page = await signedIn('en-US');
    await joinStageWithOthers(page);

    await openMenuOf(page, 'Stage', 'Bob');
    await menu(page).getByRole('menuitemcheckbox', { name: 'Mute for me' }).click();
    await page.locator('.toast-card', { hasText: 'Bob is now muted only for you' }).waitFor();
    await expect.poll(() => storedAudio(page)).toEqual({ muted: [bob], volumes: null });
    await expect.poll(() => bobVolume(page)).toBe(0);
    await person(page, 'Stage', 'Bob').locator('.voice-mini-user-icon[title="Muted only for you"]').waitFor();

    const setVolume = (value: number) =>
      menu(page)
        .getByRole('slider')
        .evaluate((input: HTMLInputElement, next) => {
          Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')!.set!.call(input, String(next));
          input.dispatchEvent(new Event('input', { bubbles: true }));
        }, value);
    await setVolume(150);
    await expect.poll(() => storedAudio(page)).toEqual({ muted: [bob], volumes: { [bob]: 150 } });
    await menu(page).getByRole('menuitemcheckbox', { name: 'Mute for me' }).click();
    await expect.poll(() => bobVolume(page)).toBe(1.5);
    await expect(menu(page).locator('.member-context-volume-header strong').textContent()).resolves.toBe('150%');
    await setVolume(100);
    await expect.poll(() => storedAudio(page)).toEqual({ muted: null, volumes: null });
    await expect.poll(() => bobVolume(page)).toBe(1);

    // Bob muted for Alice again, for the pictures: every mark at once.
    await menu(page).getByRole('menuitemcheckbox', { name: 'Mute for me' }).click();
    await page.keyboard.press('Escape');
    await toastsGone(page);
    await shoot(page, 'voice-users-marks-en');
    await shoot(page, 'voice-users-menu-en', () => openMenuOf(page, 'Stage', 'Bob'));
  });

  it('reads in Turkish', async () => {
    expect(await asUser('bob', 'POST', `/api/channels/${stage}/voice/join`)).toBe(200);
    expect(await asUser('carol', 'POST', `/api/channels/${stage}/voice/join`)).toBe(200);
    const page = await signedIn('tr-TR');
    await joinStageWithOthers(page);
    await openMenuOf(page, 'Stage', 'Bob');
    await menu(page).getByRole('menuitemcheckbox', { name: 'Benim için sustur' }).click();
    await page.locator('.toast-card', { hasText: 'Bob artık sadece sende susturuldu' }).waitFor();
    await page.keyboard.press('Escape');
    await toastsGone(page);
    await shoot(page, 'voice-users-marks-tr');
    await shoot(page, 'voice-users-menu-tr', () => openMenuOf(page, 'Stage', 'Bob'));
    // Even for the owner the menu holds no moderation: people are moved by dragging them.
    await openMenuOf(page, 'Stage', 'Carol');
    const texts = await menu(page).locator('[role^="menuitem"]').allTextContents();
    expect(texts).toEqual(expect.arrayContaining(['Profili aç', 'Mesaj gönder', 'Engelle']));
    expect(texts.filter((text) => /Sunucuda sustur|Şuraya taşı|Sesten/.test(text))).toEqual([]);
  });
});
