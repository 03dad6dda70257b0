// @vitest-environment jsdom
// Push-to-talk: shortcut capture and labels, and the registration against a
// fake shell whose global-shortcut facility keeps the grabbed accelerators.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import * as shortcuts from '../core/bridge/shortcuts';
import { defaultPushToTalkShortcut, useSettingsStore } from '../core/settings/settingsStore';
import { useVoiceStore } from '../core/stores';
import { installFakeShell, settle, type FakeShell } from '../core/test/fakeShell';
import { registerPushToTalk, resetPushToTalkShortcut, resetPushToTalkState, syncPushToTalkRegistration } from './pushToTalk';
import { resetVoiceRuntime, voiceRuntime } from './runtime';
import { captureShortcut, formatShortcutLabel, type CapturedKey } from './shortcutCapture';
import { gate, type Gate } from './testing/fakeLivekit';

vi.mock('../core/bridge/shortcuts', async (original) => {
  const actual = await original<typeof import('../core/bridge/shortcuts')>();
  return {
    ...actual,
    registerGlobalShortcut: vi.fn(actual.registerGlobalShortcut),
    unregisterGlobalShortcut: vi.fn(actual.unregisterGlobalShortcut),
    isGlobalShortcutRegistered: vi.fn(actual.isGlobalShortcutRegistered),
  };
});

const texts = {
  cancelled: 'Shortcut capture cancelled.',
  primary: 'You need to add a primary key too.',
  modifier: 'A letter, digit or Space needs Ctrl, Alt or Shift with it, or it would stop working in every other app.',
  unsupported: 'This key is not supported as a global shortcut.',
  desktopOnly: 'Global push-to-talk only works in the desktop app.',
  required: 'Choose a shortcut for push-to-talk.',
  failed: 'The shortcut could not be registered. Another app may already be using it.',
};

beforeEach(() => {
  useSettingsStore.setState({ localePreference: 'en', voiceActivationMode: 'open-mic', pushToTalkShortcut: defaultPushToTalkShortcut });
  useSettingsStore.getState().setPushToTalkRegistrationState('idle');
});

describe('captureShortcut', () => {
  const press = (key: string, held: string = ''): CapturedKey => ({
    key,
    metaKey: held.includes('meta'),
    ctrlKey: held.includes('ctrl'),
    altKey: held.includes('alt'),
    shiftKey: held.includes('shift'),
  });

  it.each([
    ['V', 'alt shift', 'Alt+Shift+V', null],
    ['k', 'ctrl alt', 'CommandOrControl+Alt+K', null],
    ['k', 'meta', 'CommandOrControl+K', null],
    ['F8', '', 'F8', null],
    ['f12', 'shift', 'Shift+F12', null],
    [' ', 'ctrl', 'CommandOrControl+Space', null],
    ['ArrowUp', 'alt', 'Alt+Up', null],
    ['PageDown', '', 'PageDown', null],
    ['Escape', 'shift', 'Shift+Escape', null],
    ['7', 'ctrl shift', 'CommandOrControl+Shift+7', null],
    ['Escape', '', null, texts.cancelled],
    ['Shift', 'shift', null, texts.primary],
    ['Control', 'ctrl', null, texts.primary],
    ['ğ', 'alt', null, texts.unsupported],
    [',', 'ctrl', null, texts.unsupported],
    ['!', 'shift', null, texts.unsupported],
    ['MediaPlayPause', '', null, texts.unsupported],
    // A bare typing key would be taken from every other application.
    ['v', '', null, texts.modifier],
    ['5', '', null, texts.modifier],
    [' ', '', null, texts.modifier],
  ])('%j with [%s] gives %s %s', (key, held, shortcut, error) => {
    expect(captureShortcut(press(key, held))).toEqual({ shortcut, error });
  });
});

describe('formatShortcutLabel', () => {
  it.each([
    ['Win32', 'Alt+Shift+V', 'Alt + Shift + V'],
    ['MacIntel', 'Alt+Shift+V', 'Option + Shift + V'],
    ['Linux x86_64', 'CommandOrControl+F8', 'Ctrl + F8'],
    ['MacIntel', 'CommandOrControl+F8', 'Cmd + F8'],
    ['Win32', '', 'No shortcut assigned'],
    ['Win32', null, 'No shortcut assigned'],
  ])('on %s, %j shows %j', (platform, shortcut, label) => {
    vi.spyOn(navigator, 'platform', 'get').mockReturnValue(platform);
    expect(formatShortcutLabel(shortcut)).toBe(label);
    vi.restoreAllMocks();
  });
});

describe('outside the desktop runtime', () => {
  it('reports unsupported and never calls the facility, also in push-to-talk mode and on a reset', async () => {
    useSettingsStore.setState({ voiceActivationMode: 'push-to-talk', pushToTalkShortcut: 'F9' });
    const cleanup = await registerPushToTalk();
    expect(useSettingsStore.getState()).toMatchObject({ pushToTalkRegistrationStatus: 'unsupported', pushToTalkRegistrationError: texts.desktopOnly });
    await resetPushToTalkShortcut();
    useSettingsStore.getState().setPushToTalkShortcut('F10');
    await syncPushToTalkRegistration();
    expect(useSettingsStore.getState().pushToTalkRegistrationStatus).toBe('unsupported');
    cleanup();
    expect(useSettingsStore.getState().pushToTalkRegistrationStatus).toBe('idle');
    expect(shortcuts.registerGlobalShortcut).not.toHaveBeenCalled();
    expect(shortcuts.unregisterGlobalShortcut).not.toHaveBeenCalled();
    expect(shortcuts.isGlobalShortcutRegistered).not.toHaveBeenCalled();
  });
});

describe('the registration in the shell', () => {
  let shell: FakeShell;
  /** Accelerator → the channel handle its messages go to. */
  let grabbed: Map<string, unknown>;
  let cleanup: (() => void) | null;
  /** Holds the next register open. */
  let registerGate: Gate | null;
  /** Accelerators another application already holds. */
  let taken: Set<string>;
  /** Registers but the facility then denies holding it. */
  let unconfirmed: Set<string>;

  const status = () => [useSettingsStore.getState().pushToTalkRegistrationStatus, useSettingsStore.getState().pushToTalkRegistrationError];
  const facilityCalls = () =>
    shell.invocations
      .filter(({ cmd }) => cmd.startsWith('plugin:global-shortcut|'))
      .map(({ cmd, args }) => `${cmd.split('|')[1]} ${JSON.stringify(args.shortcuts ?? args.shortcut)}`);
  const send = (shortcut: string, state: 'Pressed' | 'Released') => shell.sendToChannel(grabbed.get(shortcut), { shortcut, state });
  const setMode = (mode: 'open-mic' | 'push-to-talk') => useSettingsStore.getState().setVoiceActivationMode(mode);
  const pressed = () => [voiceRuntime.pushToTalkPressed, useVoiceStore.getState().pushToTalkPressed];

  beforeEach(() => {
    shell = installFakeShell();
    vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    grabbed = new Map();
    registerGate = null;
    taken = new Set();
    unconfirmed = new Set();
    cleanup = null;
    resetPushToTalkState();
    resetVoiceRuntime();
    useVoiceStore.getState().resetAll();
    shell.handle('plugin:global-shortcut|register', async (args) => {
      const held = registerGate;
      registerGate = null;
      if (held) await held.promise;
      const [shortcut] = args.shortcuts as string[];
      if (taken.has(shortcut!)) throw new Error('taken');
      if (!unconfirmed.has(shortcut!)) grabbed.set(shortcut!, args.handler);
      return null;
    });
    shell.handle('plugin:global-shortcut|unregister', (args) => {
      for (const shortcut of args.shortcuts as string[]) grabbed.delete(shortcut);
      return null;
    });
    shell.handle('plugin:global-shortcut|is_registered', (args) => grabbed.has(args.shortcut as string));
  });

  afterEach(async () => {
    cleanup?.();
    await settle();
    shell.uninstall();
    vi.restoreAllMocks();
  });

  it('open mic: nothing registered, idle; push-to-talk registers and its messages press and release', async () => {
    cleanup = await registerPushToTalk();
    expect(status()).toEqual(['idle', null]);
    expect(facilityCalls()).toEqual([]);

    setMode('push-to-talk');
    await syncPushToTalkRegistration();
    expect(facilityCalls()).toEqual(['register ["Alt+Shift+V"]', 'is_registered "Alt+Shift+V"']);
    expect(status()).toEqual(['registered', null]);

    send('Alt+Shift+V', 'Pressed');
    await settle();
    expect(pressed()).toEqual([true, true]);
    send('Alt+Shift+V', 'Released');
    await settle();
    expect(pressed()).toEqual([false, false]);

    setMode('open-mic');
    await syncPushToTalkRegistration();
    expect(facilityCalls().at(-1)).toBe('unregister ["Alt+Shift+V"]');
    expect([...grabbed.keys()]).toEqual([]);
    expect(status()).toEqual(['idle', null]);
  });

  it('the reset to the shortcut already held sends nothing; a later open mic still releases it', async () => {
    setMode('push-to-talk');
    cleanup = await registerPushToTalk();
    const before = facilityCalls().length;
    await resetPushToTalkShortcut();
    expect(facilityCalls()).toHaveLength(before);
    expect(status()).toEqual(['registered', null]);
    setMode('open-mic');
    await syncPushToTalkRegistration();
    expect([...grabbed.keys()]).toEqual([]);
  });

  it('two shortcut changes during a run: one more pass, ending with the second registered and the old ones released', async () => {
    setMode('push-to-talk');
    cleanup = await registerPushToTalk();
    registerGate = gate();
    const held = registerGate;
    useSettingsStore.getState().setPushToTalkShortcut('F8');
    const running = syncPushToTalkRegistration();
    useSettingsStore.getState().setPushToTalkShortcut('F9');
    useSettingsStore.getState().setPushToTalkShortcut('  CommandOrControl+F10 ');
    held.resolve();
    await running;
    await syncPushToTalkRegistration();
    expect([...grabbed.keys()]).toEqual(['CommandOrControl+F10']);
    expect(shell.calls('plugin:global-shortcut|register').map(({ args }) => args.shortcuts)).toEqual([['Alt+Shift+V'], ['F8'], ['CommandOrControl+F10']]);
    expect(status()).toEqual(['registered', null]);
  });

  it.each([
    ['refused by the facility', (shortcut: string) => taken.add(shortcut)],
    ['registered but not confirmed', (shortcut: string) => unconfirmed.add(shortcut)],
  ])('%s: error status, released press, nothing held; the next change tries again', async (_case, refuse) => {
    refuse('F8');
    useSettingsStore.setState({ voiceActivationMode: 'push-to-talk', pushToTalkShortcut: 'F8' });
    cleanup = await registerPushToTalk();
    expect(status()).toEqual(['error', texts.failed]);
    expect(pressed()).toEqual([false, false]);
    useSettingsStore.getState().setPushToTalkShortcut('F9');
    await syncPushToTalkRegistration();
    expect(status()).toEqual(['registered', null]);
    expect([...grabbed.keys()]).toEqual(['F9']);
  });

  it('a blank shortcut in push-to-talk mode releases the old one and asks for a shortcut', async () => {
    setMode('push-to-talk');
    cleanup = await registerPushToTalk();
    useSettingsStore.getState().setPushToTalkShortcut('   ');
    await syncPushToTalkRegistration();
    expect(status()).toEqual(['error', texts.required]);
    expect([...grabbed.keys()]).toEqual([]);
  });

  it('a lost release: focus regained or a new shortcut releases the press', async () => {
    setMode('push-to-talk');
    cleanup = await registerPushToTalk();
    send('Alt+Shift+V', 'Pressed');
    await settle();
    expect(pressed()).toEqual([true, true]);
    window.dispatchEvent(new Event('focus'));
    await settle();
    expect(pressed()).toEqual([false, false]);

    send('Alt+Shift+V', 'Pressed');
    await settle();
    useSettingsStore.getState().setPushToTalkShortcut('F8');
    await syncPushToTalkRegistration();
    expect(pressed()).toEqual([false, false]);
    expect([...grabbed.keys()]).toEqual(['F8']);
  });

  it('the cleanup releases the shortcut, the press and the status; a registration answering after it is released too', async () => {
    setMode('push-to-talk');
    cleanup = await registerPushToTalk();
    send('Alt+Shift+V', 'Pressed');
    await settle();
    registerGate = gate();
    const held = registerGate;
    useSettingsStore.getState().setPushToTalkShortcut('F8');
    await settle();
    cleanup();
    cleanup = null;
    expect(status()).toEqual(['idle', null]);
    held.resolve();
    await syncPushToTalkRegistration();
    await settle();
    expect(pressed()).toEqual([false, false]);
    expect([...grabbed.keys()]).toEqual([]);
    expect(status()).toEqual(['idle', null]);
    // Settings changes after the cleanup register nothing.
    useSettingsStore.getState().setPushToTalkShortcut('F9');
    await settle();
    expect([...grabbed.keys()]).toEqual([]);
  });
});
