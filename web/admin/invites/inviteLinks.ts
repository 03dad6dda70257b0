// Invite codes and links: what a pasted text means, how a link is written,
// and how long an invite has left.
import { webOrigin } from '../../core/config';
import { getCurrentLocale, type Translator } from '../../core/i18n';
import type { Locale } from '../../core/i18n';
import type { Invite } from '../../core/records';
import type { CreateInviteBody } from '../../core/api';

// Unanchored on purpose: a web link (/en/invite/CODE?x), a deep link
// (quorvel://invite/CODE) and a bare "invite/CODE" are all cut the same way.
const invitePath = /invite\/([^/?#]+)/i;

/** The invite code in a pasted code, web invite link or deep link; "" for blank text. */
export function extractInviteCode(text: string): string {
  const trimmed = text.trim();
  if (trimmed === '') return '';
  return invitePath.exec(trimmed)?.[1] ?? trimmed;
}

/** The web invite link of a code (or of a link, whose code is taken again) in the given language. */
export function buildInviteLink(codeOrLink: string, locale: Locale = getCurrentLocale()): string {
  return `${webOrigin}/${locale}/invite/${extractInviteCode(codeOrLink)}`;
}

/** The request bodies of the two kinds of invite. */
export const inviteBodies = {
  day: { expiresInHours: 24, isUnlimited: false },
  permanent: { expiresInHours: null, isUnlimited: true },
} as const satisfies Record<string, CreateInviteBody>;

/** A `maxUses` of null or 0 sets no limit. */
export function hasUseLimit(invite: Pick<Invite, 'maxUses'>): boolean {
  return typeof invite.maxUses === 'number' && invite.maxUses > 0;
}

const minuteMs = 60_000;

/** What is left of an invite's life, counted at `nowMs`; it does not count down by itself. */
export function formatInviteLifetime(invite: Pick<Invite, 'expiresAt'>, t: Translator, nowMs: number = Date.now()): string {
  if (invite.expiresAt === null) return t('serverSettings.invites.lifetimeUnlimited');
  const remaining = Date.parse(invite.expiresAt) - nowMs;
  // An unreadable date cannot promise any time left.
  if (!(remaining > 0)) return t('serverSettings.invites.lifetimeExpired');
  const minutes = Math.ceil(remaining / minuteMs);
  const days = Math.floor(minutes / 1_440);
  const hours = Math.floor((minutes % 1_440) / 60);
  const rest = minutes % 60;
  if (days > 0) return t('serverSettings.invites.lifetimeDaysHours', { days, hours });
  if (hours > 0) return t('serverSettings.invites.lifetimeHoursMinutes', { hours, minutes: rest });
  return t('serverSettings.invites.lifetimeMinutes', { minutes: rest });
}
