import { labelText } from '../core/format';
import type { Role } from '../core/records';
import { Label } from '../core/ui/Label';
import { roleChipStyle, roleDotStyle } from './memberRoles';

interface RoleChipProps {
  role: Role;
  className: string;
  dotClassName: string;
  /** The dot's colour for a role without one. */
  fallbackDot: string;
}

/** One role on one line: a long name ends in an ellipsis, and the tooltip holds it whole. */
export function RoleChip({ role, className, dotClassName, fallbackDot }: RoleChipProps) {
  return (
    <span className={className} style={roleChipStyle(role.colorHex)} title={labelText(role.name)}>
      <span className={dotClassName} style={roleDotStyle(role.colorHex, fallbackDot)} />
      <Label className="role-chip-name" text={role.name} />
    </span>
  );
}
