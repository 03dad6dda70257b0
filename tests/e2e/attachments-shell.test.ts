// Attachments in the real shell against the local service (the default local
// build talks to http://127.0.0.1:5080): Alice attaches a file in #general and
// sends it; the page hands the bytes to the shell's native upload command,
// which posts the presigned form to the service's storage. The message comes
// back through the hub, and its Save button goes through the native download
// command: the test answers the shell's save dialog with a path in a folder it
// made, and the saved bytes equal the uploaded ones.
import { spawnSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

import { afterAll, beforeAll, describe, expect, it } from 'vitest';

import type { Locator } from 'playwright-core';

import { fixtureCredentials, fixtureIds, groupName, socialFixtureIds, startLocalService, type RunningService } from '@quorvel/local-service';

import { eventually } from './support/eventually';
import { expectOverlayOnTop } from './support/overlay';
import { postMessage } from './support/serviceCalls';
import { launchShell, portIsFree, type Shell } from './support/shell';
import { signInInShell } from './support/shellSignIn';
import { screenshotPath } from './support/webClient';

const servicePort = 5080;
const general = socialFixtureIds.channels.general;
const fileSize = 3 * 1024 * 1024 + 17;

// A counter-based pattern the page and the test both compute.
function pattern(n: number): Uint8Array {
  const bytes = new Uint8Array(n);
  for (let i = 0; i < n; i++) bytes[i] = (i * 31 + (i >> 10)) & 255;
  return bytes;
}

// The element as the overlay check reads it: the shell's page has no browser
// driver, so its evaluate runs over the DevTools socket.
function inShell(shell: Shell, selector: string): Locator {
  const evaluate = (read: (element: Element) => unknown) =>
    shell.page.evaluate(`(${read.toString()})(document.querySelector(${JSON.stringify(selector)}))`);
  return { waitFor: async () => {}, evaluate } as unknown as Locator;
}

function xdotool(...args: string[]): string {
  const run = spawnSync('xdotool', args, { encoding: 'utf8' });
  if (run.status !== 0) throw new Error(`xdotool ${args.join(' ')} failed: ${run.stderr}`);
  return run.stdout.trim();
}

describe.runIf(await portIsFree(servicePort))('attachments inside the real shell', () => {
  let service: RunningService;
  let shell: Shell;
  let folder: string;

  beforeAll(async () => {
    folder = mkdtempSync(join(tmpdir(), 'quorvel-saved-'));
    service = await startLocalService({ port: servicePort });
    shell = await launchShell();
    await signInInShell(shell, fixtureCredentials.alice);
    // The workspace opens the first channel shown; the files go to #general.
    await shell.page.waitFor(`document.querySelector('.channel-tree .channel-item') !== null`, { description: 'the channel sidebar', timeoutMs: 20_000 });
    await shell.page.evaluate(`(() => {
      const name = [...document.querySelectorAll('.channel-tree .channel-item-name')].find((node) => node.textContent === 'general');
      name?.closest('.channel-item')?.click();
      return Boolean(name);
    })()`);
    await shell.page.waitFor(`document.querySelector('[data-channel-id="${general}"] textarea.composer-input') !== null`, {
      description: 'the composer of #general',
      timeoutMs: 20_000,
    });
    await eventually(
      () => service.hub.connectionList({ userId: fixtureIds.users.alice }).some((connection) => connection.groups.includes(groupName.channel(general))),
      'the hub in the channel group',
    );
  }, 90_000);

  afterAll(async () => {
    await shell?.stop();
    await service?.stop();
    if (folder) rmSync(folder, { recursive: true, force: true });
  });

  it('uploads through the native upload command and saves through the native download command, byte for byte', async () => {
    // The file as the picker would hand it over.
    await shell.page.evaluate(`(() => {
      const bytes = (${pattern.toString()})(${fileSize});
      const transfer = new DataTransfer();
      transfer.items.add(new File([bytes], 'pattern.bin', { type: 'application/octet-stream' }));
      const input = document.querySelector('input.composer-hidden-file-input');
      input.files = transfer.files;
      input.dispatchEvent(new Event('change', { bubbles: true }));
      return true;
    })()`);
    await shell.page.waitFor(`document.querySelector('.composer-attachment') !== null`, { description: 'the waiting file' });
    await shell.page.evaluate(`(() => {
      const box = document.querySelector('textarea.composer-input');
      Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, 'value').set.call(box, 'the pattern');
      box.dispatchEvent(new Event('input', { bubbles: true }));
      return true;
    })()`);
    await shell.page.evaluate(`document.querySelector('.composer-send-button').click()`);

    const row = `[...document.querySelectorAll('.message-row')].find((r) => r.textContent.includes('the pattern') && r.querySelector('.message-attachment'))`;
    await shell.page.waitFor(`Boolean(${row})`, { description: 'the message with its file', timeoutMs: 30_000 });
    // The native command posted the form: a page's fetch would carry its origin.
    const [stored] = service.control.requests({ method: 'POST', path: '/storage/attachments' });
    expect([stored?.status, stored?.origin, stored?.authorization]).toEqual([204, null, null]);

    // Save: the shell asks where, and the test answers its dialog.
    const target = join(folder, 'saved-pattern.bin');
    await shell.page.evaluate(`(${row}).querySelector('.message-attachment-action').click()`);
    const findDialog = () => {
      const found = spawnSync('xdotool', ['search', '--all', '--onlyvisible', '--pid', String(shell.process.pid), '--name', '^Save As$'], { encoding: 'utf8' });
      return found.status === 0 ? found.stdout.trim().split('\n')[0] : '';
    };
    // The dialog is typed into only once it has settled: keys sent while it is
    // still being set up are lost.
    const dialog = await eventually(async () => {
      const first = findDialog();
      if (!first) return '';
      await new Promise((resolve) => setTimeout(resolve, 500));
      return findDialog() === first ? first : '';
    }, 'the save dialog');
    xdotool('windowfocus', '--sync', dialog);
    xdotool('key', '--window', dialog, 'ctrl+a');
    xdotool('type', '--window', dialog, '--delay', '5', target);
    // xdotool's typing can itself end in an accepted dialog (it remaps spare
    // keys on Xvfb's small keymap): Return may find the dialog gone.
    try {
      xdotool('key', '--window', dialog, 'Return');
    } catch (error) {
      if (findDialog() === dialog) throw error;
    }

    await eventually(() => existsSync(target) && readFileSync(target).length === fileSize, 'the saved file');
    expect(Buffer.from(readFileSync(target)).equals(Buffer.from(pattern(fileSize)))).toBe(true);
    await shell.page.waitFor(`[...document.querySelectorAll('.toast-card')].some((t) => t.textContent.includes('File saved'))`, {
      description: 'the saved toast',
    });
  });

  // Bob's link holds a lone surrogate, which the page's JSON carries as an
  // escape no parser accepts: the shell answers the call with a rejection at
  // once, so the dialog ends in its failure text and closes again.
  it('a link the shell cannot read ends in the failure text, and its dialog still closes', async () => {
    await postMessage(service, fixtureCredentials.bob, general, 'look at https://example.com/a\ud800b please');
    const link = `[...document.querySelectorAll('.message-inline-link')].find((a) => a.dataset.url.includes('\\ud800'))`;
    await shell.page.waitFor(`Boolean(${link})`, { description: 'the link in Bob\'s message', timeoutMs: 20_000 });
    await shell.page.evaluate(`(${link}).click()`);
    await shell.page.waitFor(`document.querySelector('.external-link-modal') !== null`, { description: 'the link dialog' });
    // The backdrop, whose square corners the check can probe (the panel's are rounded by 24 px).
    await expectOverlayOnTop(inShell(shell, '.external-link-backdrop'), 'the link dialog');
    await shell.page.evaluate(`document.querySelector('.external-link-modal .primary-button-inline').click()`);
    // Well inside the dialog's own bounded wait (10 s): this is the shell's answer.
    await shell.page.waitFor(
      `[...document.querySelectorAll('.toast-card')].some((t) => t.textContent.includes('The link could not be opened.'))`,
      { description: 'the failure toast', timeoutMs: 5_000 },
    );
    const shot = screenshotPath('shell-link-unreadable');
    writeFileSync(shot, await shell.page.screenshot());
    console.log(`screenshot: ${shot}`);
    expect(await shell.page.evaluate(`document.querySelector('.external-link-modal .primary-button-inline').disabled`)).toBe(false);
    await shell.page.evaluate(`document.querySelector('.external-link-modal .ghost-button-inline').click()`);
    await shell.page.waitFor(`document.querySelector('.external-link-modal') === null`, { description: 'the dialog closed' });
  });
});
