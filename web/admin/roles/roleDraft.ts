// The editable copy of one role.
import type { PermissionName, Role } from '../../core/records';
import { labelSource } from '../../core/format';

export interface RoleDraft {
  name: string;
  colorHex: string | null;
  permissions: PermissionName[];
  displaySeparately: boolean;
  mentionable: boolean;
}

export function draftFromRole(role: Role): RoleDraft {
  return {
    name: labelSource(role.name),
    colorHex: role.colorHex,
    permissions: [...role.permissions],
    displaySeparately: role.displaySeparately,
    mentionable: role.mentionable,
  };
}

/** Ticking appends to the end, unticking removes. */
export function toggleDraftPermission(draft: RoleDraft, permission: PermissionName, on: boolean): RoleDraft {
  const without = draft.permissions.filter((entry) => entry !== permission);
  return { ...draft, permissions: on ? [...without, permission] : without };
}
