// System notifications for hub notifications that arrive while the user is
// not looking at the application, and what a click on one opens.
import { isolateText, labelText } from '../format';
import { getCurrentLocale, translate, translateFor, type Locale } from '../i18n';
import { joinServerLater } from '../services';
import { conversationApi, serverApi } from '../api';
import { isDesktopRuntime } from '../bridge/transport';
import { currentSessionGeneration } from '../session/storage';
import { getCurrentWindow } from '../bridge/window';
import {
  isNotificationPermissionGranted,
  notificationPermission,
  onNotificationAction,
  registerActionTypes,
  requestNotificationPermission,
  sendNotification,
  type NotificationActionEvent,
  type NotifyOptions,
} from '../bridge/notification';
import { loadServerBundle } from '../stores/loadServerBundle';
import { useChannelMessageStore } from '../stores/channelMessageStore';
import { useConversationStore } from '../stores/conversationStore';
import { useServerStore } from '../stores/serverStore';
import { useWorkspaceStore } from '../stores/workspaceStore';
import type { AppNotification, NotificationExtra, NotificationTarget } from './records';
import type { UserLabel } from '../records';

export const notificationActionTypeId = 'quorvel-notification-actions';
export const openNotificationActionId = 'open-notification';
export const notificationBodyMaxLength = 180;
export const fallbackNotificationTitle = 'Quorvel';

export interface DesktopNotificationState {
  browserFocused: boolean;
  documentVisible: boolean;
  /** Null when the shell gave no answer. */
  shellFocused: boolean | null;
  shellVisible: boolean | null;
  shellMinimized: boolean | null;
}

export type NotificationClickHandler = (target: NotificationTarget) => unknown;

function initialState(): DesktopNotificationState {
  const hasDocument = typeof document !== 'undefined';
  return {
    browserFocused: hasDocument ? document.hasFocus() : true,
    documentVisible: hasDocument ? document.visibilityState === 'visible' : true,
    shellFocused: null,
    shellVisible: null,
    shellMinimized: null,
  };
}

export const desktopNotificationState: DesktopNotificationState = initialState();
let notificationsStarted = false;
let notificationActionsEnabled = false;
let notificationClickHandler: NotificationClickHandler | null = null;

/** Whether the action type is registered and its listener installed. */
export function areNotificationActionsEnabled(): boolean {
  return notificationActionsEnabled;
}

async function answerOrNull(question: () => Promise<boolean>): Promise<boolean | null> {
  try {
    return await question();
  } catch {
    return null;
  }
}

/** Re-reads the shell window's focus, visibility and minimised state. */
export async function refreshWindowState(): Promise<void> {
  if (!isDesktopRuntime()) return;
  const window = getCurrentWindow();
  const [focused, visible, minimized] = await Promise.all([
    answerOrNull(() => window.isFocused()),
    answerOrNull(() => window.isVisible()),
    answerOrNull(() => window.isMinimized()),
  ]);
  desktopNotificationState.shellFocused = focused;
  desktopNotificationState.shellVisible = visible;
  desktopNotificationState.shellMinimized = minimized;
}

/** True when the user is not looking at the application. An unknown shell state counts as looking. */
export async function isAppInBackground(): Promise<boolean> {
  const pageActive = desktopNotificationState.browserFocused && desktopNotificationState.documentVisible;
  if (!isDesktopRuntime()) return !pageActive;
  await refreshWindowState();
  const { shellFocused, shellVisible, shellMinimized } = desktopNotificationState;
  const windowActive = shellFocused !== false && shellVisible !== false && shellMinimized !== true;
  return !(pageActive && windowActive);
}

/** True when notifications may be posted, asking the user while the permission is still open. */
export async function ensureNotificationPermission(): Promise<boolean> {
  if (!isDesktopRuntime()) return false;
  try {
    const current = notificationPermission();
    const granted = current === 'default' ? await isNotificationPermissionGranted() : current === 'granted';
    if (granted) return true;
    return (await requestNotificationPermission()) === 'granted';
  } catch {
    return false;
  }
}

/** The body as posted: white space collapsed, never empty, at most 180 characters. */
export function clipNotificationBody(text: string): string {
  const collapsed = text.replace(/\s+/g, ' ').trim();
  if (!collapsed) return translate('notifications.headline.default');
  const characters = Array.from(collapsed);
  if (characters.length <= notificationBodyMaxLength) return collapsed;
  return `${characters.slice(0, notificationBodyMaxLength - 1).join('').trimEnd()}…`;
}

function trimmedText(value: string | null | undefined): string | null {
  const trimmed = typeof value === 'string' ? value.trim() : '';
  return trimmed ? trimmed : null;
}

// Names in the title and body are other people's text: each is shown in its
// label form and isolated on its own, as everywhere in the page.
function shownName(value: UserLabel | null | undefined): string | null {
  const trimmed = trimmedText(labelText(value));
  return trimmed ? isolateText(trimmed) : null;
}

export function notificationTitle(notification: AppNotification): string {
  const place = shownName(notification.conversationName) ?? shownName(notification.serverName) ?? fallbackNotificationTitle;
  const actor = shownName(notification.actorDisplayName);
  return actor ? `${actor} · ${place}` : place;
}

export function notificationBody(notification: AppNotification): string {
  const channel = shownName(notification.channelName);
  const conversation = shownName(notification.conversationName);
  const prefix = channel ? `#${channel}: ` : conversation ? `${conversation}: ` : '';
  const text = trimmedText(labelText(notification.body ?? notification.title));
  return `${prefix}${text === null ? translate('notifications.headline.default') : isolateText(text)}`;
}

function notificationExtra(notification: AppNotification): NotificationExtra {
  return {
    kind: 'notification',
    notificationId: notification.id,
    friendshipId: notification.friendshipId,
    serverId: notification.serverId,
    channelId: notification.channelId,
    messageId: notification.messageId,
    conversationId: notification.conversationId,
    conversationMessageId: notification.conversationMessageId,
  };
}

/** Posts a system notification when the user is away; true when one was posted. Never fails. */
export async function showDesktopNotification(notification: AppNotification): Promise<boolean> {
  try {
    if (!isDesktopRuntime()) return false;
    if (!(await isAppInBackground())) return false;
    if (!(await ensureNotificationPermission())) return false;
    const title = notificationTitle(notification);
    const options: NotifyOptions = {
      title,
      body: clipNotificationBody(notificationBody(notification)),
      autoCancel: true,
      extra: { ...notificationExtra(notification) },
    };
    if (notificationActionsEnabled) options.actionTypeId = notificationActionTypeId;
    await sendNotification(options);
    return true;
  } catch {
    return false;
  }
}

// The language the "open" action was last registered in: the facility keeps
// the title it was given, so a switch of language registers it again.
let actionsLocale: Locale | null = null;

/** Registers the notification's "open" action; false where the facility shows no actions. */
export async function registerNotificationActions(): Promise<boolean> {
  const locale = getCurrentLocale();
  try {
    await registerActionTypes([
      {
        id: notificationActionTypeId,
        actions: [{ id: openNotificationActionId, title: translateFor(locale, 'common.open'), foreground: true }],
      },
    ]);
    actionsLocale = locale;
    return true;
  } catch {
    return false;
  }
}

/**
 * Gives the "open" action the given interface language, where actions are
 * shown and it was registered in another; a failure keeps the old title.
 */
export async function relabelNotificationActions(locale: Locale): Promise<void> {
  if (!notificationActionsEnabled || actionsLocale === null || actionsLocale === locale) return;
  await registerNotificationActions();
}

function textOrNull(value: unknown): string | null {
  return typeof value === 'string' ? value : null;
}

/** The target a notification action is about, or null for anything that is not ours. */
export function readNotificationAction(event: unknown): NotificationTarget | null {
  const payload = event && typeof event === 'object' ? (event as NotificationActionEvent).payload : undefined;
  const extra = payload && typeof payload === 'object' ? (payload as { extra?: unknown }).extra : undefined;
  if (!extra || typeof extra !== 'object' || Array.isArray(extra)) return null;
  const fields = extra as Record<string, unknown>;
  if (fields.kind !== 'notification' || typeof fields.notificationId !== 'string') return null;
  return {
    notificationId: fields.notificationId,
    friendshipId: textOrNull(fields.friendshipId),
    serverId: textOrNull(fields.serverId),
    channelId: textOrNull(fields.channelId),
    messageId: textOrNull(fields.messageId),
    conversationId: textOrNull(fields.conversationId),
    conversationMessageId: textOrNull(fields.conversationMessageId),
  };
}

async function ignoringFailure(step: () => Promise<unknown>): Promise<void> {
  try {
    await step();
  } catch {
    // Each step is worth trying on its own.
  }
}

/** Shows and focuses the window (restoring it when minimised) and flashes it in the taskbar. */
export async function bringWindowToFront(): Promise<void> {
  if (!isDesktopRuntime()) {
    window.focus();
    return;
  }
  const appWindow = getCurrentWindow();
  const minimized = await appWindow.isMinimized().catch(() => false);
  if (minimized) await ignoringFailure(() => appWindow.unminimize());
  await ignoringFailure(() => appWindow.show());
  await ignoringFailure(() => appWindow.setFocus());
  await ignoringFailure(() => appWindow.requestUserAttention('Informational'));
  await refreshWindowState();
}

/** Makes the handler the one notification clicks go to; the remover clears it only while it is still this one. */
export function setNotificationActionHandler(handler: NotificationClickHandler): () => void {
  notificationClickHandler = handler;
  return () => {
    if (notificationClickHandler === handler) notificationClickHandler = null;
  };
}

function handleNotificationAction(event: NotificationActionEvent): void {
  const target = readNotificationAction(event);
  if (!target || !notificationClickHandler) return;
  void bringWindowToFront()
    .catch(() => {})
    .then(async () => {
      // The handler in place now: the user may have signed out meanwhile.
      const handler = notificationClickHandler;
      if (handler) await handler(target);
    })
    .catch(() => {});
}

/** Starts the focus bookkeeping and the action listener, once per page. */
export async function initDesktopNotifications(): Promise<void> {
  if (notificationsStarted || typeof window === 'undefined') return;
  notificationsStarted = true;

  window.addEventListener('focus', () => {
    desktopNotificationState.browserFocused = true;
  });
  window.addEventListener('blur', () => {
    desktopNotificationState.browserFocused = false;
  });
  document.addEventListener('visibilitychange', () => {
    desktopNotificationState.documentVisible = document.visibilityState === 'visible';
  });

  if (!isDesktopRuntime()) return;
  await refreshWindowState();
  notificationActionsEnabled = await registerNotificationActions();

  try {
    await getCurrentWindow().onFocusChanged((focused) => {
      desktopNotificationState.shellFocused = focused;
    });
  } catch (error) {
    notificationActionsEnabled = false;
    throw error;
  }

  if (!notificationActionsEnabled) return;
  try {
    await onNotificationAction(handleNotificationAction);
  } catch {
    notificationActionsEnabled = false;
  }
}

function dropPendingJump(): void {
  const messages = useChannelMessageStore.getState();
  messages.clearPendingJumpTarget();
  messages.setJumpLoading(false);
}

/** Opens the conversation, or the server, channel and message, a notification is about. */
export async function openNotificationTarget(target: NotificationTarget): Promise<void> {
  // An answer that arrives after a sign-out belongs to nobody now.
  const session = currentSessionGeneration();
  const ended = () => session !== currentSessionGeneration();
  const workspace = useWorkspaceStore.getState();
  if (target.conversationId) {
    workspace.setActiveWorkspace('friends');
    let conversation;
    try {
      conversation = await conversationApi.getConversation(target.conversationId);
    } catch {
      return;
    }
    if (ended()) return;
    useConversationStore.getState().upsertConversationSummary(conversation);
    useWorkspaceStore.getState().setSelectedConversationId(target.conversationId);
    return;
  }

  const { serverId } = target;
  if (!serverId) return;
  workspace.setActiveWorkspace('server');
  const jumpQueued = Boolean(target.channelId && target.messageId);
  if (target.channelId && target.messageId) {
    useChannelMessageStore
      .getState()
      .queueJumpTarget({ serverId, channelId: target.channelId, messageId: target.messageId, source: 'notification' });
  }

  try {
    if (!useServerStore.getState().servers.some((server) => server.id === serverId)) {
      const servers = await serverApi.getAll();
      if (ended()) return;
      useServerStore.getState().setServers(servers);
    }
    useServerStore.getState().setActiveServer(serverId);
    joinServerLater(serverId, { session }).catch(() => {});

    const channels = await loadServerBundle(serverId);
    if (ended()) return;
    const channel =
      channels.find((listed) => listed.id === target.channelId) ?? channels.find((listed) => listed.type === 'text');
    if (!channel) {
      dropPendingJump();
      return;
    }
    // The message was in a channel that is gone: open the fallback without jumping.
    if (jumpQueued && channel.id !== target.channelId) dropPendingJump();
    const servers = useServerStore.getState();
    if (channel.type === 'text') servers.setActiveTextChannel(channel.id);
    servers.setActiveChannel(channel.id);
  } catch {
    dropPendingJump();
  }
}

/** Puts the module back as a fresh page has it; for tests. */
export function resetDesktopNotificationsForTests(): void {
  Object.assign(desktopNotificationState, initialState());
  notificationsStarted = false;
  notificationActionsEnabled = false;
  actionsLocale = null;
  notificationClickHandler = null;
}
