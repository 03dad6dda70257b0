// What the profile dialog shows, worked out from the profile answer and the stores.
import { compareText, formatDate, formatNumber, formatRelativeTime, safeColour, labelSource } from '../core/format';
import { translate } from '../core/i18n';
import { getMemberDisplayName, sortRoles } from '../core/permissions';
import type { ConversationSummary, Friend, Presence, Role, ServerMember, UserProfileSummary, UserLabel } from '../core/records';
import type { RealtimeStatus } from '../core/stores';
import { effectivePresence, normalizePresence } from '../core/stores';
import { ownRoles } from './memberRoles';

const defaultHeroColor = '#5865f2';

export function profileHeroGradient(colour: string): string {
  return `linear-gradient(145deg, ${colour} 0%, #1b1d3b 48%, #12141d 100%)`;
}

/** The day a friendship began, in words; "Unknown" for a value that is no date. */
function formatFriendsSince(timestamp: string): string {
  if (Number.isNaN(Date.parse(timestamp))) return translate('common.unknown');
  return formatDate(timestamp, { day: 'numeric', month: 'long', year: 'numeric' });
}

export function formatMemberCount(count: number): string {
  return translate('common.membersCount', { count: formatNumber(count) });
}

/** The member's roles in the dialog's order: highest first, then by name. */
export function profileRoles(member: ServerMember | null, roles: readonly Role[]): Role[] {
  return member ? sortRoles(ownRoles(member, roles), (a, b) => compareText(a, b)) : [];
}

/** The first role's colour that is a colour at all, else the default. */
export function heroColor(roles: readonly Role[]): string {
  for (const role of roles) {
    const colour = safeColour(role.colorHex);
    if (colour) return colour;
  }
  return defaultHeroColor;
}

export function profileDisplayName(member: ServerMember | null, summary: UserProfileSummary | null): UserLabel {
  return member ? getMemberDisplayName(member) : (summary?.displayName ?? '');
}

/** The person's presence: the user's own follows the hub and their choice. */
export function profilePresence(summary: UserProfileSummary | null, hubStatus: RealtimeStatus, preference: Presence): Presence {
  if (!summary) return 'offline';
  if (summary.isCurrentUser) return effectivePresence(hubStatus, summary.status, preference);
  return normalizePresence(summary.status);
}

/** The server nickname worth showing beside the name: one that differs from it beyond case and accents. */
export function nicknameChipText(member: ServerMember | null, summary: UserProfileSummary | null): UserLabel | null {
  const nickname = labelSource(member?.nickname).trim();
  if (!nickname || !summary?.displayName) return null;
  return compareText(nickname, summary.displayName, undefined, { sensitivity: 'base' }) === 0 ? null : nickname;
}

/** The badge texts: presence, friendship, and how long the person has been in the server. */
export function profileBadges(summary: UserProfileSummary | null, member: ServerMember | null, presenceLabel: string): string[] {
  const badges = [presenceLabel];
  if (summary?.isFriend) {
    badges.push(
      summary.friendsSince
        ? translate('profile.badge.friendSince', { value: formatFriendsSince(summary.friendsSince) })
        : translate('profile.badge.friend'),
    );
  } else if (summary && !summary.isCurrentUser) {
    badges.push(translate('profile.badge.notFriend'));
  }
  if (member) badges.push(translate('profile.badge.inServer', { value: formatRelativeTime(member.joinedAt) }));
  return badges;
}

/** The direct conversation with the person that is already known, if any. */
export function knownDirectConversationId(
  summary: UserProfileSummary,
  friend: Friend | undefined,
  conversations: Readonly<Record<string, ConversationSummary>>,
): string | null {
  if (summary.directConversationId) return summary.directConversationId;
  if (friend?.directConversationId) return friend.directConversationId;
  const direct = Object.values(conversations).find(
    (conversation) => conversation.type === 'direct' && conversation.members.some((entry) => entry.userId === summary.userId),
  );
  return direct?.id ?? null;
}
