// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeShell, settle, type FakeShell } from '../test/fakeShell';
import { listenDeepLinks, listenTrayAction, listenUpdaterProgress } from './events';
import { isGlobalShortcutRegistered, registerGlobalShortcut, unregisterGlobalShortcut } from './shortcuts';
import { removeWhenRegistered } from './transport';
import { getCurrentWindow, withCurrentWindow } from './window';

describe('event listeners inside the shell', () => {
  let shell: FakeShell;
  beforeEach(() => {
    shell = installFakeShell();
  });
  afterEach(() => shell.uninstall());

  it('hands each payload to the handler until removed, then unlistens', async () => {
    const handler = vi.fn();
    const remove = await listenTrayAction(handler);
    const [listenCall] = shell.calls('plugin:event|listen');
    expect(listenCall?.args).toMatchObject({ event: 'quorvel://tray-action', target: { kind: 'Any' } });
    expect(typeof listenCall?.args.handler).toBe('number');

    shell.emit('quorvel://tray-action', { kind: 'setPresence', presence: 'idle' });
    expect(handler).toHaveBeenCalledWith({ kind: 'setPresence', presence: 'idle' });

    remove();
    remove();
    await settle();
    expect(shell.calls('plugin:event|unlisten').map((c) => c.args)).toEqual([{ event: 'quorvel://tray-action', eventId: 1 }]);
    expect(shell.hasCallback(listenCall?.args.handler as number)).toBe(false);
    expect(shell.emit('quorvel://tray-action', { kind: 'logout', presence: null })).toBe(0);
    expect(handler).toHaveBeenCalledTimes(1);
  });

  it('listens for update progress and deep links', async () => {
    const progress = vi.fn();
    const links = vi.fn();
    await listenUpdaterProgress(progress);
    await listenDeepLinks(links);
    const payload = { kind: 'progress', version: '0.2.0', contentLength: 10, chunkLength: 4, downloadedBytes: 4 };
    shell.emit('quorvel://updater-progress', payload);
    shell.emit('deep-link://new-url', ['quorvel://invite/abc', 7]);
    shell.emit('deep-link://new-url', null);
    expect(progress).toHaveBeenCalledWith(payload);
    expect(links.mock.calls).toEqual([[['quorvel://invite/abc']], [[]]]);
  });

  it('leaves nothing behind when the shell refuses the listener', async () => {
    shell.fail('plugin:event|listen', 'Command plugin:event|listen not allowed by ACL');
    await expect(listenTrayAction(vi.fn())).rejects.toBe('Command plugin:event|listen not allowed by ACL');
    const handlerId = shell.calls('plugin:event|listen')[0]?.args.handler as number;
    expect(shell.hasCallback(handlerId)).toBe(false);
  });

  it('ends a listening that was stopped before its registration resolved', async () => {
    let answer: (eventId: number) => void = () => {};
    shell.handle('plugin:event|listen', () => new Promise<number>((resolve) => (answer = resolve)));
    const handler = vi.fn();
    const stop = removeWhenRegistered(listenTrayAction(handler));
    await settle();
    stop();
    answer(41);
    await settle();
    expect(shell.calls('plugin:event|unlisten').map((c) => c.args)).toEqual([{ event: 'quorvel://tray-action', eventId: 41 }]);
    const handlerId = shell.calls('plugin:event|listen')[0]?.args.handler as number;
    expect(shell.hasCallback(handlerId)).toBe(false);
    expect(handler).not.toHaveBeenCalled();
  });

  it('removes at once when stopped after the registration', async () => {
    const handler = vi.fn();
    const stop = removeWhenRegistered(listenUpdaterProgress(handler));
    await settle();
    shell.emit('quorvel://updater-progress', { kind: 'started' });
    stop();
    await settle();
    shell.emit('quorvel://updater-progress', { kind: 'finished' });
    expect(handler).toHaveBeenCalledTimes(1);
    expect(shell.listenerCount('quorvel://updater-progress')).toBe(0);
  });
});

describe('event listeners in a plain browser', () => {
  it('give removers that do nothing', async () => {
    const handler = vi.fn();
    const removers = await Promise.all([listenTrayAction(handler), listenUpdaterProgress(handler), listenDeepLinks(handler)]);
    for (const remove of removers) expect(remove()).toBeUndefined();
    expect(handler).not.toHaveBeenCalled();
    expect(withCurrentWindow(() => 'ran')).toBeUndefined();
  });
});

describe('the page window', () => {
  let shell: FakeShell;
  beforeEach(() => {
    shell = installFakeShell({ windowLabel: 'main' });
  });
  afterEach(() => shell.uninstall());

  it('sends the window label with every command', async () => {
    shell.handle('plugin:window|is_maximized', () => true);
    const maximized = await withCurrentWindow((w) => w.isMaximized());
    await getCurrentWindow().toggleMaximize();
    await getCurrentWindow().requestUserAttention('Informational');
    expect(maximized).toBe(true);
    expect(shell.invocations.map((i) => [i.cmd, i.args])).toEqual([
      ['plugin:window|is_maximized', { label: 'main' }],
      ['plugin:window|toggle_maximize', { label: 'main' }],
      ['plugin:window|request_user_attention', { label: 'main', value: { type: 'Informational' } }],
    ]);
  });

  it('follows focus and resizes of its own window only', async () => {
    const focus = vi.fn();
    const resized = vi.fn();
    const window = getCurrentWindow();
    const removeFocus = await window.onFocusChanged(focus);
    await window.onResized(resized);
    expect(shell.calls('plugin:event|listen').map((c) => c.args.target)).toEqual([
      { kind: 'Window', label: 'main' },
      { kind: 'Window', label: 'main' },
      { kind: 'Window', label: 'main' },
    ]);
    shell.emit('window://blur', null, { window: 'main' });
    shell.emit('window://focus', null, { window: 'main' });
    shell.emit('window://focus', null, { window: 'other' });
    shell.emit('window://resized', { width: 800, height: 600 }, { window: 'main' });
    expect(focus.mock.calls).toEqual([[false], [true]]);
    expect(resized).toHaveBeenCalledWith({ width: 800, height: 600 });

    removeFocus();
    await settle();
    expect(shell.listenerCount('window://focus') + shell.listenerCount('window://blur')).toBe(0);
  });

  it('does not keep half a focus listener', async () => {
    let calls = 0;
    shell.handle('plugin:event|listen', () => {
      calls += 1;
      if (calls === 2) throw 'refused';
      return calls;
    });
    await expect(getCurrentWindow().onFocusChanged(vi.fn())).rejects.toBe('refused');
    await settle();
    expect(shell.calls('plugin:event|unlisten').map((c) => c.args)).toEqual([{ event: 'window://focus', eventId: 1 }]);
  });
});

describe('global shortcuts', () => {
  let shell: FakeShell;
  beforeEach(() => {
    shell = installFakeShell();
  });
  afterEach(() => shell.uninstall());

  it('registers with a channel that gets presses and releases', async () => {
    const handler = vi.fn();
    await registerGlobalShortcut('Alt+Shift+V', handler);
    const [call] = shell.calls('plugin:global-shortcut|register');
    expect(call?.args.shortcuts).toEqual(['Alt+Shift+V']);
    shell.sendToChannel(call?.args.handler, { shortcut: 'Alt+Shift+V', state: 'Pressed' });
    shell.sendToChannel(call?.args.handler, { shortcut: 'Alt+Shift+V', state: 'Released' });
    expect(handler.mock.calls.map(([m]) => m.state)).toEqual(['Pressed', 'Released']);

    shell.handle('plugin:global-shortcut|is_registered', () => true);
    await expect(isGlobalShortcutRegistered('Alt+Shift+V')).resolves.toBe(true);
    await unregisterGlobalShortcut(['Alt+Shift+V']);
    expect(shell.invocations.slice(1).map((i) => [i.cmd, i.args])).toEqual([
      ['plugin:global-shortcut|is_registered', { shortcut: 'Alt+Shift+V' }],
      ['plugin:global-shortcut|unregister', { shortcuts: ['Alt+Shift+V'] }],
    ]);
  });

  it('drops the channel when the shortcut cannot be taken', async () => {
    shell.fail('plugin:global-shortcut|register', 'taken');
    await expect(registerGlobalShortcut(['Ctrl+K'], vi.fn())).rejects.toBe('taken');
    const handle = shell.calls('plugin:global-shortcut|register')[0]?.args.handler as { $channel: number };
    expect(shell.hasCallback(handle.$channel)).toBe(false);
  });
});
