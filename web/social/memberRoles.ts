import type { CSSProperties } from 'react';
import { safeColour } from '../core/format';
import type { Role, ServerMember } from '../core/records';

/** The member's own roles, without the default one, in the store's order. */
export function ownRoles(member: Pick<ServerMember, 'roleIds'>, roles: readonly Role[]): Role[] {
  const ids = new Set(member.roleIds);
  return roles.filter((role) => ids.has(role.id) && !role.isSystemDefault);
}

/** The member's roles, highest first; equal positions keep the store's order. */
export function popoutRoles(member: Pick<ServerMember, 'roleIds'>, roles: readonly Role[]): Role[] {
  // Array.prototype.sort is stable.
  return ownRoles(member, roles).sort((a, b) => b.position - a.position);
}

export function popoutBannerGradient(colour: string | null | undefined): string {
  return `linear-gradient(145deg, ${safeColour(colour) ?? '#2b3d66'} 0%, #111827 55%, #090c14 100%)`;
}

/** A role chip takes the role's colour for its text and, at 40 % alpha, its border. */
export function roleChipStyle(colorHex: string | null): CSSProperties | undefined {
  const colour = safeColour(colorHex);
  return colour ? { color: colour, borderColor: `${colour}66` } : undefined;
}

/** The dot of a role chip: the role's colour, or the screen's grey for a role without one. */
export function roleDotStyle(colorHex: string | null, fallback: string): CSSProperties {
  return { background: safeColour(colorHex) ?? fallback };
}
