// The choices of the timeout dialog and the checks of a typed end time.
import type { DictionaryKey } from '../../core/i18n/dictionary';

interface TimeoutPreset {
  value: string;
  labelKey: DictionaryKey;
  minutes: number | null;
}

export const timeoutPresets: readonly TimeoutPreset[] = [
  { value: '30', labelKey: 'moderation.timeoutPreset.30m', minutes: 30 },
  { value: '60', labelKey: 'moderation.timeoutPreset.1h', minutes: 60 },
  { value: '360', labelKey: 'moderation.timeoutPreset.6h', minutes: 360 },
  { value: '1440', labelKey: 'moderation.timeoutPreset.24h', minutes: 1440 },
  { value: '4320', labelKey: 'moderation.timeoutPreset.3d', minutes: 4320 },
  { value: '10080', labelKey: 'moderation.timeoutPreset.7d', minutes: 10080 },
  { value: 'custom', labelKey: 'moderation.timeoutPreset.custom', minutes: null },
];

const two = (value: number) => String(value).padStart(2, '0');

/** The local time `minutes` from now in the value format of a local date-time field. */
export function toLocalDateTimeInput(minutes: number, now = Date.now()): string {
  const at = new Date(now + minutes * 60_000);
  return `${at.getFullYear()}-${two(at.getMonth() + 1)}-${two(at.getDate())}T${two(at.getHours())}:${two(at.getMinutes())}`;
}

/** The ISO text of a typed local time, or null when it is empty, invalid or not in the future. */
export function toFutureIsoOrNull(text: string, now = Date.now()): string | null {
  if (text.trim() === '') return null;
  const at = new Date(text);
  const ms = at.getTime();
  return Number.isFinite(ms) && ms > now ? at.toISOString() : null;
}

/** The leading whole number of a preset value, or null when there is none above 0. */
export function parseTimeoutMinutes(text: string): number | null {
  const match = /^\s*(\d+)/.exec(text);
  if (!match) return null;
  const minutes = Number.parseInt(match[1]!, 10);
  return minutes > 0 ? minutes : null;
}

export interface TimeoutRequest {
  durationMinutes: number | null;
  untilUtc: string | null;
}

/** What to send for the dialog's choice, or null when the choice is not valid. */
export function timeoutRequestOf(preset: string, customUntil: string, now = Date.now()): TimeoutRequest | null {
  if (preset === 'custom') {
    const untilUtc = toFutureIsoOrNull(customUntil, now);
    return untilUtc ? { durationMinutes: null, untilUtc } : null;
  }
  const durationMinutes = parseTimeoutMinutes(preset);
  return durationMinutes ? { durationMinutes, untilUtc: null } : null;
}

/** Whether the member's timeout still runs. */
export function isTimedOut(timedOutUntil: string | null | undefined, now = Date.now()): boolean {
  if (!timedOutUntil) return false;
  const ms = Date.parse(timedOutUntil);
  return Number.isFinite(ms) && ms > now;
}
