// How moderation records read: the action names, their dates, and which
// members are timed out right now.
import { formatDateTime } from '../../../core/format';
import type { DictionaryKey, Locale } from '../../../core/i18n';
import type { ServerMember } from '../../../core/records';

const dateOptions: Intl.DateTimeFormatOptions = { day: '2-digit', month: 'short', hour: '2-digit', minute: '2-digit' };

/** "" without a date; an invalid date reads as its own text. */
export function formatModerationDate(value: string | null | undefined, locale: Locale): string {
  return value ? formatDateTime(value, dateOptions, locale) : '';
}

const actionKeys: Record<string, DictionaryKey> = {
  timeout: 'serverSettings.moderation.action.timeout',
  timeout_cleared: 'serverSettings.moderation.action.timeoutCleared',
  ban: 'serverSettings.moderation.action.ban',
  ban_lifted: 'serverSettings.moderation.action.banLifted',
  kick: 'serverSettings.moderation.action.kick',
  mute: 'serverSettings.moderation.action.mute',
};

/** The label of a logged action; an action this client does not know shows as it came. */
export function moderationActionLabel(actionType: string, t: (key: DictionaryKey) => string): string {
  const key = Object.hasOwn(actionKeys, actionType) ? actionKeys[actionType] : undefined;
  return key ? t(key) : actionType;
}

/** Members whose timeout ends after `nowMs`, the soonest end first. */
export function activeTimeouts(members: readonly ServerMember[], nowMs: number): ServerMember[] {
  return members
    .filter((member) => {
      const until = member.timedOutUntil ? Date.parse(member.timedOutUntil) : Number.NaN;
      return Number.isFinite(until) && until > nowMs;
    })
    .sort((a, b) => Date.parse(a.timedOutUntil!) - Date.parse(b.timedOutUntil!));
}
