// The notification's "open" action: its registration in the interface
// language, the clicks the facility reports and the handler they go to.
import { getCurrentLocale, translateFor, type Locale } from '../i18n';
import { onNotificationAction, registerActionTypes, type NotificationActionEvent } from '../bridge/notification';
import { bringWindowToFront } from './raiseWindow';
import type { NotificationTarget } from './records';

export const notificationActionTypeId = 'quorvel-notification-actions';
const openNotificationActionId = 'open-notification';

type NotificationClickHandler = (target: NotificationTarget) => unknown;

let notificationActionsEnabled = false;
let notificationClickHandler: NotificationClickHandler | null = null;
// The language the "open" action was last registered in: the facility keeps
// the title it was given, so a switch of language registers it again.
let actionsLocale: Locale | null = null;

/** Whether the action type is registered and its listener installed. */
export function areNotificationActionsEnabled(): boolean {
  return notificationActionsEnabled;
}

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

/** Listens for clicks on the action; actions count as enabled only once the listener is in. */
export async function listenForNotificationActions(): Promise<void> {
  try {
    await onNotificationAction(handleNotificationAction);
    notificationActionsEnabled = true;
  } catch {
    notificationActionsEnabled = false;
  }
}

/** Forgets the registration, the listener and the handler; for tests. */
export function resetNotificationActionsForTests(): void {
  notificationActionsEnabled = false;
  actionsLocale = null;
  notificationClickHandler = null;
}
