// Permission overrides of categories and channels: ordered rules that each
// name a target (everyone, a role, a member) and what they allow and deny.
// Kept on the State object, so a reset starts them over too.
import type { Permission } from './permissions.js';
import type { State } from '../records/state.js';

export type OverrideTargetType = 'Everyone' | 'Role' | 'Member';

export interface OverrideRecord {
  id: string;
  targetType: OverrideTargetType;
  targetRoleId: string | null;
  targetUserId: string | null;
  allowPermissions: Permission[];
  denyPermissions: Permission[];
}

declare module '../records/state.js' {
  interface State {
    /** Category or channel id → its rules, in order. */
    overrides?: Map<string, OverrideRecord[]>;
  }
}

export function overridesOf(state: State): Map<string, OverrideRecord[]> {
  state.overrides ??= new Map();
  return state.overrides;
}

export function overrideAnswer(record: OverrideRecord) {
  return {
    id: record.id,
    targetType: record.targetType,
    targetRoleId: record.targetRoleId,
    targetUserId: record.targetUserId,
    allowPermissions: [...record.allowPermissions],
    denyPermissions: [...record.denyPermissions],
  };
}
