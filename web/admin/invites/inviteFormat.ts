// How an invite's dates and limits read in the invite screens.
import { formatDateTime, formatNumber } from '../../core/format';
import type { DictionaryKey, Locale } from '../../core/i18n';
import type { Invite } from '../../core/records';
import { hasUseLimit } from './inviteLinks';

const inviteDateOptions: Intl.DateTimeFormatOptions = { day: '2-digit', month: 'short', hour: '2-digit', minute: '2-digit' };

export function formatInviteDate(iso: string, locale: Locale): string {
  return formatDateTime(iso, inviteDateOptions, locale);
}

/** The use limit as a locale number, or null without a limit. */
export function inviteUseLimit(invite: Pick<Invite, 'maxUses'>, locale: Locale): string | null {
  return hasUseLimit(invite) ? formatNumber(invite.maxUses!, undefined, locale) : null;
}

/** The invites tab's body text and access chip, by what the user may do with invites. */
export function inviteAccessTexts(mayCreate: boolean, mayManage: boolean): { body: DictionaryKey; chip: DictionaryKey } {
  if (mayCreate && mayManage) return { body: 'serverSettings.invites.createManageBody', chip: 'serverSettings.invites.access.createManage' };
  if (mayCreate) return { body: 'serverSettings.invites.createOnlyBody', chip: 'serverSettings.invites.access.createOnly' };
  return { body: 'serverSettings.invites.createNoPermission', chip: 'serverSettings.invites.access.manageOnly' };
}
