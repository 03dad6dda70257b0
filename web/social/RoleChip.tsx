import type { Role } from '../core/records';
import { roleChipStyle, roleDotStyle } from './memberRoles';

interface RoleChipProps {
  role: Role;
  className: string;
  dotClassName: string;
  /** The dot's colour for a role without one. */
  fallbackDot: string;
}

export function RoleChip({ role, className, dotClassName, fallbackDot }: RoleChipProps) {
  return (
    <span className={className} style={roleChipStyle(role.colorHex)}>
      <span className={dotClassName} style={roleDotStyle(role.colorHex, fallbackDot)} />
      {role.name}
    </span>
  );
}
