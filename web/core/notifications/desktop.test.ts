// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, onTestFinished, vi } from 'vitest';
import { resetNotificationPermissionForTests } from '../bridge/notification';
import { useSettingsStore } from '../settings/settingsStore';
import { installFakeShell, settle, type FakeShell } from '../test/fakeShell';
import { makeNotification } from '../test/storeFactories';
import { areNotificationActionsEnabled, readNotificationAction, relabelNotificationActions, setNotificationActionHandler } from './actions';
import { desktopNotificationState, isAppInBackground } from './background';
import { initDesktopNotifications, resetDesktopNotificationsForTests, showDesktopNotification } from './desktop';
import { clipNotificationBody } from './desktopText';
import type { NotificationTarget } from './records';

type Answer = boolean | 'fail';

/** Installs window answers; 'fail' makes the question reject. */
function windowAnswers(shell: FakeShell, answers: { focused: Answer; visible: Answer; minimized: Answer }) {
  const answer = (value: Answer) => () => {
    if (value === 'fail') throw 'window not found: main';
    return value;
  };
  shell.handle('plugin:window|is_focused', answer(answers.focused));
  shell.handle('plugin:window|is_visible', answer(answers.visible));
  shell.handle('plugin:window|is_minimized', answer(answers.minimized));
}

function pageState(browserFocused: boolean, documentVisible: boolean) {
  desktopNotificationState.browserFocused = browserFocused;
  desktopNotificationState.documentVisible = documentVisible;
}

const hiddenInTray = { focused: false, visible: false, minimized: false } as const;

beforeEach(() => {
  resetDesktopNotificationsForTests();
  resetNotificationPermissionForTests();
  pageState(true, true);
});

afterEach(() => {
  delete (window as { __QUORVEL__?: unknown }).__QUORVEL__;
  vi.restoreAllMocks();
});

describe('isAppInBackground', () => {
  it.each([
    // page focused, page visible, shell focused, visible, minimised → background
    [true, true, true, true, false, false],
    [true, true, false, true, false, true],
    [true, true, true, false, false, true],
    [true, true, true, true, true, true],
    [false, true, true, true, false, true],
    [true, false, true, true, false, true],
    [true, true, 'fail', 'fail', 'fail', false],
    [true, true, 'fail', false, 'fail', true],
  ] as const)('page %s/%s, window %s/%s/%s → %s', async (focused, visible, shellFocused, shellVisible, minimized, expected) => {
    const shell = installFakeShell();
    windowAnswers(shell, { focused: shellFocused, visible: shellVisible, minimized });
    pageState(focused, visible);
    expect(await isAppInBackground()).toBe(expected);
    expect(desktopNotificationState.shellFocused).toBe(shellFocused === 'fail' ? null : shellFocused);
  });

  it.each([
    [true, true, false],
    [false, true, true],
    [true, false, true],
  ])('outside the shell follows the page alone (%s, %s → %s)', async (focused, visible, expected) => {
    pageState(focused, visible);
    expect(await isAppInBackground()).toBe(expected);
  });
});

describe('showDesktopNotification', () => {
  let shell: FakeShell;
  beforeEach(() => {
    shell = installFakeShell();
    windowAnswers(shell, hiddenInTray);
    shell.handle('plugin:notification|is_permission_granted', () => true);
  });

  const posted = () => shell.calls('plugin:notification|notify').map((c) => c.args.options as Record<string, unknown>);

  it('posts nothing while the user looks at the window', async () => {
    windowAnswers(shell, { focused: true, visible: true, minimized: false });
    expect(await showDesktopNotification(makeNotification())).toBe(false);
    expect(shell.calls('plugin:notification|is_permission_granted')).toHaveLength(0);
    expect(posted()).toEqual([]);
  });

  it('does not post because the window state cannot be read', async () => {
    windowAnswers(shell, { focused: 'fail', visible: 'fail', minimized: 'fail' });
    expect(await showDesktopNotification(makeNotification())).toBe(false);
    expect(posted()).toEqual([]);
  });

  it('posts a mention with the actor, the server and the channel, and its navigation data', async () => {
    const notification = makeNotification({
      id: 'n-1',
      actorDisplayName: '  Ann ',
      serverName: 'Lounge',
      channelName: 'general',
      body: 'are you there?',
    });
    expect(await showDesktopNotification(notification)).toBe(true);
    expect(posted()).toEqual([
      {
        title: 'Ann · Lounge',
        body: '#general: are you there?',
        autoCancel: true,
        extra: {
          kind: 'notification',
          notificationId: 'n-1',
          friendshipId: null,
          serverId: 'server-1',
          channelId: 'channel-1',
          messageId: 'message-1',
          conversationId: null,
          conversationMessageId: null,
        },
      },
    ]);
  });

  it.each([
    [{ conversationName: 'Trip', serverName: 'Lounge', channelName: null, body: 'hey' }, 'Name user-2 · Trip', 'Trip: hey'],
    [{ actorDisplayName: ' ', serverName: ' ', channelName: null, body: null, title: 'Request' }, 'Quorvel', 'Request'],
    [
      { actorDisplayName: null, serverName: null, channelName: null, conversationName: null, body: null, title: null },
      'Quorvel',
      'New notification',
    ],
    [{ channelName: 'news', body: 'a\n\n  b\t c' }, 'Name user-2 · Server', '#news: a b c'],
  ])('builds %j into %j / %j', async (fields, title, body) => {
    await showDesktopNotification(makeNotification(fields));
    expect(posted()[0]).toMatchObject({ title, body });
  });

  it('names the action type only once actions are registered', async () => {
    await showDesktopNotification(makeNotification());
    expect(posted()[0]).not.toHaveProperty('actionTypeId');

    resetDesktopNotificationsForTests();
    await initDesktopNotifications();
    expect(areNotificationActionsEnabled()).toBe(true);
    await showDesktopNotification(makeNotification());
    expect(posted()[1]).toMatchObject({ actionTypeId: 'quorvel-notification-actions' });
  });

  it('gives false, not an error, when posting fails', async () => {
    shell.fail('plugin:notification|notify', 'no notification server');
    await expect(showDesktopNotification(makeNotification())).resolves.toBe(false);
  });

  it('posts nothing outside the shell', async () => {
    shell.uninstall();
    pageState(false, false);
    expect(await showDesktopNotification(makeNotification())).toBe(false);
  });
});

describe('the notification permission', () => {
  let shell: FakeShell;
  beforeEach(() => {
    shell = installFakeShell();
    windowAnswers(shell, hiddenInTray);
  });

  it('asks the facility while open, then relies on the granted answer', async () => {
    shell.handle('plugin:notification|is_permission_granted', () => null);
    shell.handle('plugin:notification|request_permission', () => 'granted');
    expect(await showDesktopNotification(makeNotification())).toBe(true);
    expect(await showDesktopNotification(makeNotification())).toBe(true);
    expect(shell.calls('plugin:notification|is_permission_granted')).toHaveLength(1);
    expect(shell.calls('plugin:notification|request_permission')).toHaveLength(1);
    expect(shell.calls('plugin:notification|notify')).toHaveLength(2);
  });

  it.each([
    ['denied', () => 'denied'],
    ['a failing question', () => Promise.reject('no server')],
  ])('posts nothing when the request gives %s', async (_name, request) => {
    shell.handle('plugin:notification|is_permission_granted', () => false);
    shell.handle('plugin:notification|request_permission', request);
    expect(await showDesktopNotification(makeNotification())).toBe(false);
    expect(shell.calls('plugin:notification|notify')).toHaveLength(0);
  });

  it('posts nothing when the permission cannot be read', async () => {
    shell.fail('plugin:notification|is_permission_granted');
    expect(await showDesktopNotification(makeNotification())).toBe(false);
    expect(shell.calls('plugin:notification|request_permission')).toHaveLength(0);
  });
});

describe('clipNotificationBody', () => {
  it.each([
    ['x'.repeat(500), `${'x'.repeat(179)}…`],
    ['y'.repeat(180), 'y'.repeat(180)],
    ['y'.repeat(181), `${'y'.repeat(179)}…`],
    [`${'a'.repeat(170)}         ${'b'.repeat(20)}`, `${'a'.repeat(170)} ${'b'.repeat(8)}…`],
    [`${'a'.repeat(178)} ${'b'.repeat(5)}`, `${'a'.repeat(178)}…`],
    [' \n\t  ', 'New notification'],
    ['', 'New notification'],
    ['  two\n\nlines  ', 'two lines'],
    ['😀'.repeat(200), `${'😀'.repeat(179)}…`],
  ])('%#', (text, expected) => {
    expect(clipNotificationBody(text)).toBe(expected);
  });

  it('falls back on the text of the interface language', () => {
    useSettingsStore.setState({ localePreference: 'tr' });
    onTestFinished(() => {
      useSettingsStore.setState({ localePreference: 'system' });
    });
    expect(clipNotificationBody('')).toBe('Yeni bildirim');
  });
});

describe('readNotificationAction', () => {
  const extra = {
    kind: 'notification',
    notificationId: 'n-1',
    friendshipId: null,
    serverId: 's-1',
    channelId: 'c-1',
    messageId: 7,
    conversationId: undefined,
  };

  it('reads the target from the options given to notify', () => {
    expect(readNotificationAction({ actionId: 'open-notification', id: 3, payload: { title: 'x', extra } })).toEqual({
      notificationId: 'n-1',
      friendshipId: null,
      serverId: 's-1',
      channelId: 'c-1',
      messageId: null,
      conversationId: null,
      conversationMessageId: null,
    });
  });

  it.each([
    [{ payload: { extra: { ...extra, kind: 'other' } } }],
    [{ payload: { extra: { ...extra, notificationId: 5 } } }],
    [{ payload: { extra: 'notification' } }],
    [{ payload: { title: 'no extra' } }],
    [{ payload: null }],
    [{ extra }],
    [null],
  ])('ignores %j', (event) => {
    expect(readNotificationAction(event)).toBeNull();
  });
});

describe('initDesktopNotifications and notification clicks', () => {
  let shell: FakeShell;
  beforeEach(() => {
    shell = installFakeShell();
    windowAnswers(shell, { focused: false, visible: true, minimized: true });
  });

  const actionChannel = () => shell.calls('plugin:notification|register_listener')[0]?.args.handler;
  const click = (extra: Record<string, unknown>) =>
    shell.sendToChannel(actionChannel(), { actionId: 'open-notification', id: 1, payload: { title: 't', extra } });
  const extra = { kind: 'notification', notificationId: 'n-1', serverId: 's-1', channelId: 'c-1', messageId: 'm-1' };

  it('registers the action type, follows the window focus and listens for actions, once', async () => {
    await initDesktopNotifications();
    await initDesktopNotifications();
    expect(shell.commands()).toEqual([
      'plugin:window|is_focused',
      'plugin:window|is_visible',
      'plugin:window|is_minimized',
      'plugin:notification|register_action_types',
      'plugin:event|listen',
      'plugin:event|listen',
      'plugin:notification|register_listener',
    ]);
    expect(shell.calls('plugin:notification|register_action_types')[0]?.args).toEqual({
      types: [
        {
          id: 'quorvel-notification-actions',
          actions: [{ id: 'open-notification', title: 'Open', foreground: true }],
        },
      ],
    });
    expect(shell.calls('plugin:notification|register_listener')[0]?.args).toEqual({
      event: 'actionPerformed',
      handler: { $channel: expect.any(Number) },
    });
    expect(desktopNotificationState).toMatchObject({ shellFocused: false, shellVisible: true, shellMinimized: true });

    shell.emit('window://focus', null, { window: 'main' });
    expect(desktopNotificationState.shellFocused).toBe(true);
    shell.emit('window://blur', null, { window: 'main' });
    expect(desktopNotificationState.shellFocused).toBe(false);

    window.dispatchEvent(new Event('blur'));
    expect(desktopNotificationState.browserFocused).toBe(false);
    window.dispatchEvent(new Event('focus'));
    expect(desktopNotificationState.browserFocused).toBe(true);
  });

  it('registers the action again in a new interface language, and only then', async () => {
    await initDesktopNotifications();
    const titles = () =>
      shell
        .calls('plugin:notification|register_action_types')
        .map((call) => (call.args as { types: { actions: { title: string }[] }[] }).types[0]?.actions[0]?.title);
    await relabelNotificationActions('en');
    expect(titles()).toEqual(['Open']);
    useSettingsStore.getState().setLocalePreference('tr');
    try {
      await relabelNotificationActions('tr');
      await relabelNotificationActions('tr');
      expect(titles()).toEqual(['Open', 'Aç']);
    } finally {
      useSettingsStore.getState().setLocalePreference('en');
    }
  });

  it('brings the window to the front, then calls the handler with the target', async () => {
    await initDesktopNotifications();
    const order: string[] = [];
    const handler = vi.fn((target: NotificationTarget) => {
      order.push(`handler ${target.notificationId}`);
    });
    setNotificationActionHandler(handler);
    const before = shell.invocations.length;
    shell.fail('plugin:window|show', 'show failed');

    click(extra);
    await settle(40);
    expect([...shell.commands().slice(before), ...order]).toEqual([
      'plugin:window|is_minimized',
      'plugin:window|unminimize',
      'plugin:window|show',
      'plugin:window|set_focus',
      'plugin:window|request_user_attention',
      'plugin:window|is_focused',
      'plugin:window|is_visible',
      'plugin:window|is_minimized',
      'handler n-1',
    ]);
    expect(shell.calls('plugin:window|request_user_attention')[0]?.args).toEqual({
      label: 'main',
      value: { type: 'Informational' },
    });
    expect(handler).toHaveBeenCalledWith({
      notificationId: 'n-1',
      friendshipId: null,
      serverId: 's-1',
      channelId: 'c-1',
      messageId: 'm-1',
      conversationId: null,
      conversationMessageId: null,
    });
  });

  it('ignores actions that are not ours, and clicks while nobody handles them', async () => {
    await initDesktopNotifications();
    const handler = vi.fn();
    const remove = setNotificationActionHandler(handler);
    const before = shell.invocations.length;
    click({ ...extra, kind: 'other' });
    click({ ...extra, notificationId: undefined });
    remove();
    click(extra);
    await settle(40);
    expect(shell.invocations.length).toBe(before);
    expect(handler).not.toHaveBeenCalled();
  });

  it('calls the handler in place once the window is in front, not one removed meanwhile', async () => {
    await initDesktopNotifications();
    const first = vi.fn();
    const second = vi.fn();
    const removeFirst = setNotificationActionHandler(first);
    click(extra);
    const removeSecond = setNotificationActionHandler(second);
    removeFirst();
    await settle(40);
    expect(first).not.toHaveBeenCalled();
    expect(second).toHaveBeenCalledTimes(1);
    removeSecond();
  });

  it('posts without actions where the facility refuses action types', async () => {
    shell.fail('plugin:notification|register_action_types', 'the notification server shows no actions');
    await initDesktopNotifications();
    expect(areNotificationActionsEnabled()).toBe(false);
    expect(shell.calls('plugin:notification|register_listener')).toHaveLength(0);
    expect(shell.listenerCount('window://focus')).toBe(1);
  });

  it('tries the listener under its other name when the first is refused', async () => {
    shell.fail('plugin:notification|register_listener', 'Command plugin:notification|register_listener not found');
    await initDesktopNotifications();
    expect(shell.commands().slice(-2)).toEqual(['plugin:notification|register_listener', 'plugin:notification|registerListener']);
    expect(areNotificationActionsEnabled()).toBe(true);
  });

  it('turns actions off when the action listener cannot be installed', async () => {
    shell.fail('plugin:notification|register_listener', 'invalid args `handler`');
    await initDesktopNotifications();
    expect(shell.calls('plugin:notification|registerListener')).toHaveLength(0);
    expect(areNotificationActionsEnabled()).toBe(false);
  });

  it('skips the action listener and fails when the focus listener cannot be installed', async () => {
    shell.fail('plugin:event|listen', 'Command plugin:event|listen not allowed by ACL');
    await expect(initDesktopNotifications()).rejects.toBe('Command plugin:event|listen not allowed by ACL');
    expect(areNotificationActionsEnabled()).toBe(false);
    expect(shell.calls('plugin:notification|register_listener')).toHaveLength(0);
  });

  it('only keeps the page bookkeeping outside the shell', async () => {
    shell.uninstall();
    await initDesktopNotifications();
    window.dispatchEvent(new Event('blur'));
    expect(desktopNotificationState.browserFocused).toBe(false);
    expect(shell.invocations).toHaveLength(0);
  });
});

describe('setNotificationActionHandler', () => {
  it('gives a remover that clears only its own handler', async () => {
    const shell = installFakeShell();
    windowAnswers(shell, hiddenInTray);
    await initDesktopNotifications();
    const first = vi.fn();
    const second = vi.fn();
    const removeFirst = setNotificationActionHandler(first);
    setNotificationActionHandler(second);
    removeFirst();
    shell.sendToChannel(shell.calls('plugin:notification|register_listener')[0]?.args.handler, {
      payload: { extra: { kind: 'notification', notificationId: 'n-2' } },
    });
    await settle(40);
    expect(second).toHaveBeenCalledWith(expect.objectContaining({ notificationId: 'n-2' }));
    expect(first).not.toHaveBeenCalled();
  });
});
