import type { UpdateInfo } from '../../core/bridge';
import { formatDate } from '../../core/format';
import { translate } from '../../core/i18n';

const fullDate: Intl.DateTimeFormatOptions = { day: '2-digit', month: 'long', year: 'numeric' };

/** A date text in the interface language; a text that is no date comes back unchanged. */
export function formatDateText(value: string): string {
  if (Number.isNaN(new Date(value).getTime())) return value;
  return formatDate(value, fullDate);
}

/** One line about an update: its publication date and its notes, or a plain sentence. */
export function updateSummaryText(update: Pick<UpdateInfo, 'notes' | 'pubDate'>): string {
  const parts: string[] = [];
  if (update.pubDate) parts.push(translate('settings.updates.publishedAt', { value: formatDateText(update.pubDate) }));
  const notes = update.notes?.trim() ?? '';
  if (notes) parts.push(notes);
  return parts.length > 0 ? parts.join(' ') : translate('settings.updates.fallbackSummary');
}
