import type { UpdateInfo } from '../../core/bridge';
import { formatDate } from '../../core/format';
import { translate } from '../../core/i18n';

const fullDate: Intl.DateTimeFormatOptions = { day: '2-digit', month: 'long', year: 'numeric' };

// The shell writes an update's date as "2026-12-10 12:00:00.0 +00:00:00":
// date, time with a fraction of one to nine digits, and an offset to the second.
const shellDateText = /^(\+?\d{4,})-(\d{2})-(\d{2}) (\d{1,2}):(\d{2}):(\d{2})\.(\d{1,9}) ([+-])(\d{2}):(\d{2}):(\d{2})$/;

/** The instant of a date text in the shell's form or any form `Date` reads (ISO 8601 among them); NaN for no date. */
function parseDateText(value: string): number {
  const parts = shellDateText.exec(value.trim());
  if (!parts) return new Date(value).getTime();
  const [year, month, day, hour, minute, second] = parts.slice(1, 7).map(Number) as [number, number, number, number, number, number];
  const millis = Number(parts[7]!.padEnd(3, '0').slice(0, 3));
  const offset = (parts[8] === '-' ? -1 : 1) * ((Number(parts[9]) * 60 + Number(parts[10])) * 60 + Number(parts[11])) * 1000;
  const utc = new Date(0);
  utc.setUTCFullYear(year, month - 1, day);
  utc.setUTCHours(hour, minute, second, millis);
  const valid = utc.getUTCFullYear() === year && utc.getUTCMonth() === month - 1 && utc.getUTCDate() === day && hour < 24 && minute < 60 && second < 60;
  return valid ? utc.getTime() - offset : Number.NaN;
}

/** A date text in the interface language; a text that is no date comes back unchanged. */
export function formatDateText(value: string): string {
  const instant = parseDateText(value);
  if (Number.isNaN(instant)) return value;
  return formatDate(new Date(instant), fullDate);
}

/** One line about an update: its publication date and its notes, or a plain sentence. */
export function updateSummaryText(update: Pick<UpdateInfo, 'notes' | 'pubDate'>): string {
  const parts: string[] = [];
  if (update.pubDate) parts.push(translate('settings.updates.publishedAt', { value: formatDateText(update.pubDate) }));
  const notes = update.notes?.trim() ?? '';
  if (notes) parts.push(notes);
  return parts.length > 0 ? parts.join(' ') : translate('settings.updates.fallbackSummary');
}
