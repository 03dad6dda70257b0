// The notification facility. Inside the shell it stands in for the page's
// Notification interface: the permission the page reads is the one the
// facility last answered, "default" until it was asked.
import { BridgeChannel, invoke } from './transport';

export interface NotificationAction {
  id: string;
  title: string;
  /** Asks to bring the application to the foreground. */
  foreground: boolean;
}

export interface NotificationActionType {
  id: string;
  actions: NotificationAction[];
}

export interface NotifyOptions {
  title: string;
  body?: string;
  autoCancel?: boolean;
  extra?: Record<string, unknown>;
  actionTypeId?: string;
}

/** What an action listener receives: the action, the notification, and the options given to notify. */
export interface NotificationActionEvent {
  actionId?: unknown;
  id?: unknown;
  payload?: unknown;
}

let permission = 'default';

/** The page's notification permission: "default" until the facility answered a request. */
export function notificationPermission(): string {
  return permission;
}

export async function isNotificationPermissionGranted(): Promise<boolean> {
  return (await invoke<unknown>('plugin:notification|is_permission_granted')) === true;
}

/** Asks for the permission; gives the facility's answer ("granted", "denied", …). */
export async function requestNotificationPermission(): Promise<string> {
  const answer = await invoke<unknown>('plugin:notification|request_permission');
  permission = typeof answer === 'string' ? answer : 'default';
  return permission;
}

export async function sendNotification(options: NotifyOptions): Promise<void> {
  await invoke('plugin:notification|notify', { options });
}

export async function registerActionTypes(types: NotificationActionType[]): Promise<void> {
  await invoke('plugin:notification|register_action_types', { types });
}

function isRefusedCommand(error: unknown, command: string): boolean {
  return (
    typeof error === 'string' &&
    (error === `Command ${command} not found` || error === `Command ${command} not allowed by ACL`)
  );
}

/**
 * Calls the handler for each action the user takes on a notification of this
 * page. A facility that does not know the command under its snake-case name
 * gets it once more under its camel-case one.
 */
export async function onNotificationAction(handler: (event: NotificationActionEvent) => void): Promise<void> {
  const channel = new BridgeChannel<NotificationActionEvent>(handler);
  const args = { event: 'actionPerformed', handler: channel };
  try {
    try {
      await invoke('plugin:notification|register_listener', args);
    } catch (error) {
      if (!isRefusedCommand(error, 'plugin:notification|register_listener')) throw error;
      await invoke('plugin:notification|registerListener', args);
    }
  } catch (error) {
    channel.close();
    throw error;
  }
}

/** Forgets the answered permission; for tests. */
export function resetNotificationPermissionForTests(): void {
  permission = 'default';
}
