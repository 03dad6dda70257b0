// The title and body a system notification is posted with.
import { isolateText, labelText } from '../format';
import { translate } from '../i18n';
import type { UserLabel } from '../records';
import type { AppNotification } from './records';

const notificationBodyMaxLength = 180;
const fallbackNotificationTitle = 'Quorvel';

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
