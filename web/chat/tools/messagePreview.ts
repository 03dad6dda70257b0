// The one-line texts of pinned items and search hits.
import { formatDateTime } from '../../core/format';
import { translate, type Translator } from '../../core/i18n';
import type { Message } from '../../core/records';

export const pinPreviewLength = 160;
export const searchPreviewLength = 180;

const itemTimeOptions: Intl.DateTimeFormatOptions = { day: '2-digit', month: 'short', hour: '2-digit', minute: '2-digit' };

/** The trimmed text cut to `limit` characters ("..." in the last three); the caller reads its mentions first. */
export function messagePreview(message: Pick<Message, 'content' | 'attachments'>, limit: number, t: Translator = translate): string {
  const text = (message.content ?? '').trim();
  if (text) return text.length <= limit ? text : `${text.slice(0, limit - 3)}...`;
  const attachments = message.attachments?.length ?? 0;
  return attachments > 0 ? t('chat.attachmentCount', { count: attachments }) : t('chat.contentUnavailable');
}

/** A pin's time: when it was pinned, else when it was written. */
export function pinnedTimeText(message: Pick<Message, 'pinnedAt' | 'createdAt'>, t: Translator = translate): string {
  const time = message.pinnedAt || message.createdAt;
  if (!time) return t('notifications.time.justNow');
  try {
    return formatDateTime(time, itemTimeOptions);
  } catch {
    return t('notifications.time.justNow');
  }
}

/** A hit's time; empty when it cannot be formatted. */
export function hitTimeText(createdAt: string | null | undefined): string {
  try {
    return formatDateTime(createdAt ?? '', itemTimeOptions);
  } catch {
    return '';
  }
}
